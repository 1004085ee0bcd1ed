# The program's build settings. Everything the program derives from the service's
# domain is derived here, in one place, and handed to the code through
# config/build_settings.h (generated).

set(service_domain "horalis.example" CACHE STRING
    "The web service's domain; the portal host is www.<service_domain>")

# Reverse-domain application identifier, built from service_domain unless set.
string(REPLACE "." ";" _vorn_domain_labels "${service_domain}")
list(REVERSE _vorn_domain_labels)
list(JOIN _vorn_domain_labels "." _vorn_reversed_domain)
set(app_identifier "" CACHE STRING
    "Application identifier in reverse-domain form (empty: the domain reversed, plus .desktop)")
set(VORN_APP_IDENTIFIER "${app_identifier}")
if(VORN_APP_IDENTIFIER STREQUAL "")
  set(VORN_APP_IDENTIFIER "${_vorn_reversed_domain}.desktop")
endif()

set(company_name "Horalis" CACHE STRING
    "CompanyName of the executable's version block: the service's short name")

set(VORN_PORTAL_HOST "www.${service_domain}")
set(VORN_PORTAL_URL "https://${VORN_PORTAL_HOST}/u")
set(VORN_ORIGIN_PATTERN_1 "https://${service_domain}")
set(VORN_ORIGIN_PATTERN_2 "https://${service_domain}/*")
set(VORN_ORIGIN_PATTERN_3 "https://${VORN_PORTAL_HOST}")
set(VORN_ORIGIN_PATTERN_4 "https://${VORN_PORTAL_HOST}/*")
