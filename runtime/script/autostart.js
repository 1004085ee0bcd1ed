// Launch at login: __VORN__.autostart.enable(), .disable(), .isEnabled().
(function () {
  'use strict';
  const vorn = window.__VORN__;
  if (!vorn || vorn.autostart) return;
  const invoke = vorn.invoke;
  Object.defineProperty(vorn, 'autostart', {
    value: Object.freeze({
      enable: function () { return invoke('plugin:autostart|enable'); },
      disable: function () { return invoke('plugin:autostart|disable'); },
      isEnabled: function () { return invoke('plugin:autostart|is_enabled'); },
    }),
    enumerable: true,
  });
})();
