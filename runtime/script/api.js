// The runtime's script API, window.__VORN__: invoke(command, args) sends one
// call over the bridge and gives a promise of its answer; a refusal rejects
// it with the refusal text. A Uint8Array or ArrayBuffer argument goes as bytes.
(function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__VORN__')) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.__vornBridge;
  if (!channel) return;

  // Taken now, before page script runs. The channel is this frame's own, so
  // other frames cannot reach it or the key.
  const key = '@@VORN_BRIDGE_KEY@@';
  const stringify = JSON.stringify;
  const toBase64 = window.btoa.bind(window);
  const fromCharCode = String.fromCharCode;
  const PromiseType = Promise;
  const isView = ArrayBuffer.isView;
  const ArrayBufferType = ArrayBuffer;
  const Uint8ArrayType = Uint8Array;

  function bytesOf(value) {
    if (value instanceof ArrayBufferType) return new Uint8ArrayType(value);
    if (isView(value)) return new Uint8ArrayType(value.buffer, value.byteOffset, value.byteLength);
    return null;
  }

  function base64(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return toBase64(binary);
  }

  function invoke(command, args) {
    return new PromiseType(function (resolve, reject) {
      const message = { key: key, cmd: String(command) };
      try {
        const bytes = bytesOf(args);
        if (bytes) {
          message.bytes = base64(bytes);
        } else {
          const text = stringify(args === undefined ? {} : args);
          message.args = text === undefined ? 'null' : text;
        }
      } catch (error) {
        reject(String(error));
        return;
      }
      channel.postMessage(message).then(
        function (reply) {
          // No reply object: the call was not answered, and stays pending.
          if (!reply || typeof reply !== 'object') return;
          if (reply.ok === true) {
            resolve(reply.value);
          } else {
            reject(reply.error);
          }
        },
        function (error) {
          reject(String(error && error.message !== undefined ? error.message : error));
        });
    });
  }

  function command(name, args) {
    return function () {
      return invoke(name, args);
    };
  }

  function windowCommand(name) {
    return function (label) {
      return invoke('plugin:window|' + name, label === undefined ? {} : { label: String(label) });
    };
  }

  const windowApi = {};
  [
    ['show', 'show'], ['hide', 'hide'], ['setFocus', 'set_focus'], ['unminimize', 'unminimize'],
    ['isVisible', 'is_visible'], ['isFocused', 'is_focused'], ['isMinimized', 'is_minimized'],
    ['isMaximized', 'is_maximized'], ['isFullscreen', 'is_fullscreen'], ['isDecorated', 'is_decorated'],
    ['isResizable', 'is_resizable'], ['isClosable', 'is_closable'], ['isMaximizable', 'is_maximizable'],
    ['isMinimizable', 'is_minimizable'], ['isAlwaysOnTop', 'is_always_on_top'], ['isEnabled', 'is_enabled'],
    ['title', 'title'], ['innerSize', 'inner_size'], ['outerSize', 'outer_size'],
    ['innerPosition', 'inner_position'], ['outerPosition', 'outer_position'], ['scaleFactor', 'scale_factor'],
    ['theme', 'theme'], ['currentMonitor', 'current_monitor'], ['primaryMonitor', 'primary_monitor'],
    ['availableMonitors', 'available_monitors'], ['cursorPosition', 'cursor_position'],
  ].forEach(function (pair) {
    windowApi[pair[0]] = windowCommand(pair[1]);
  });

  const api = {
    invoke: invoke,
    app: Object.freeze({
      getName: command('plugin:app|name'),
      getVersion: command('plugin:app|version'),
      getIdentifier: command('plugin:app|identifier'),
      getFrameworkVersion: command('plugin:app|toolkit_version'),
    }),
    window: Object.freeze(windowApi),
  };
  Object.defineProperty(window, '__VORN__', { value: api, enumerable: false, configurable: false, writable: false });
})();
