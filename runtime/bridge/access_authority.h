// Placeholder: the access authority (permission lists and resolved grants).
#pragma once

namespace runtime::bridge {

class AccessAuthority {};

}  // namespace runtime::bridge
