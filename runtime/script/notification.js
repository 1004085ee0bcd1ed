// Notifications: __VORN__.notification, and the page's standard Notification
// interface routed to the "notification" command set.
(function () {
  'use strict';
  const vorn = window.__VORN__;
  if (!vorn || vorn.notification) return;
  const invoke = vorn.invoke;
  const EventType = Event;

  function optionsOf(input) {
    const source = typeof input === 'string' ? { title: input } : (input || {});
    const options = { title: source.title === undefined ? '' : String(source.title) };
    if (source.body !== undefined && source.body !== null) options.body = String(source.body);
    return options;
  }

  function command(name) {
    return function () {
      return invoke('plugin:notification|' + name);
    };
  }

  Object.defineProperty(vorn, 'notification', {
    value: Object.freeze({
      isPermissionGranted: command('is_permission_granted'),
      requestPermission: command('request_permission'),
      permissionState: command('permission_state'),
      checkPermissions: command('check_permissions'),
      sendNotification: function (options) {
        return invoke('plugin:notification|notify', { options: optionsOf(options) });
      },
      show: function (options) {
        return invoke('plugin:notification|show', { options: optionsOf(options) });
      },
    }),
    enumerable: true,
  });

  let permission = 'default';

  class Notification extends EventTarget {
    constructor(title, options) {
      super();
      if (arguments.length === 0) {
        throw new TypeError("Failed to construct 'Notification': 1 argument required, but only 0 present.");
      }
      const given = options || {};
      this.title = String(title);
      this.body = given.body === undefined || given.body === null ? '' : String(given.body);
      this.tag = given.tag === undefined ? '' : String(given.tag);
      this.icon = given.icon === undefined ? '' : String(given.icon);
      this.data = given.data === undefined ? null : given.data;
      this.silent = given.silent === undefined ? null : Boolean(given.silent);
      this.onclick = null;
      this.onshow = null;
      this.onerror = null;
      this.onclose = null;
      const request = { title: this.title };
      if (given.body !== undefined && given.body !== null) request.body = this.body;
      const self = this;
      invoke('plugin:notification|notify', { options: request }).then(
        function () { self._fire('show'); },
        function () { self._fire('error'); });
    }

    _fire(name) {
      const event = new EventType(name);
      const handler = this['on' + name];
      if (typeof handler === 'function') handler.call(this, event);
      this.dispatchEvent(event);
    }

    close() {}

    static get permission() {
      return permission;
    }

    static get maxActions() {
      return 0;
    }

    static requestPermission(callback) {
      return invoke('plugin:notification|request_permission').then(
        function (state) {
          if (state === 'granted' || state === 'denied' || state === 'default') permission = state;
          if (typeof callback === 'function') callback(permission);
          return permission;
        },
        function () {
          permission = 'denied';
          if (typeof callback === 'function') callback(permission);
          return permission;
        });
    }
  }

  Object.defineProperty(window, 'Notification', { value: Notification, writable: true, configurable: true });

  invoke('plugin:notification|is_permission_granted').then(
    function (granted) {
      if (granted === true) permission = 'granted';
      else if (granted === false) permission = 'denied';
    },
    function () {});
})();
