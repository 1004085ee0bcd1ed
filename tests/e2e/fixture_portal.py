"""The fixture portal: an HTTPS server that answers every host name the test maps
to 127.0.0.1 and that the test drives remotely.

Every HTML page it serves loads /__e2e/agent.js. The agent registers the page,
long-polls the server for JavaScript snippets, runs each one as the body of an
async function and posts back the resolved value or the rejection, as JSON.
It also posts a "loaded" beacon at the window's load event. The server records
every request (host, method, path) so a test can see that a page loaded even
when nobody can look at it.

Used in-process by the harness (FixturePortal), never as a separate program.
"""

import http.server
import json
import socketserver
import ssl
import threading
import time
import urllib.parse

AGENT_JS = r"""
(function () {
  if (window.__e2e) return;
  const page = Math.random().toString(36).slice(2) + Date.now().toString(36);
  const post = (path, body) => fetch(path, {
    method: "POST", headers: {"Content-Type": "application/json"},
    body: JSON.stringify(body), cache: "no-store", keepalive: true});
  const describe = (e) => {
    if (typeof e === "string") return e;
    if (e && typeof e.message === "string") return e.message;
    try { return JSON.stringify(e); } catch (x) { return String(e); }
  };
  const AsyncFunction = Object.getPrototypeOf(async function () {}).constructor;
  window.__e2e = {page: page, sleep: (ms) => new Promise((r) => setTimeout(r, ms))};
  async function run(snippet) {
    let reply;
    try {
      const value = await new AsyncFunction(snippet.code)();
      reply = {id: snippet.id, page: page, ok: true, value: value === undefined ? null : value};
    } catch (e) {
      reply = {id: snippet.id, page: page, ok: false, error: describe(e),
               errorType: typeof e};
    }
    try { await post("/__e2e/result", reply); }
    catch (e) { await post("/__e2e/result", {id: snippet.id, page: page, ok: false,
                                              error: "unserialisable result: " + describe(e)}); }
  }
  async function loop() {
    for (;;) {
      try {
        const r = await fetch("/__e2e/poll?page=" + page + "&path=" +
                              encodeURIComponent(location.pathname), {cache: "no-store"});
        if (r.status === 200) run(await r.json());
        else if (r.status !== 204) await window.__e2e.sleep(200);
      } catch (e) {
        await window.__e2e.sleep(200);
      }
    }
  }
  addEventListener("load", () => {
    post("/__e2e/beacon", {event: "loaded", page: page, path: location.pathname,
                           at: performance.now()}).catch(() => {});
  });
  loop();
})();
"""

PAGE_HTML = """<!doctype html>
<html lang="ko"><head><meta charset="utf-8"><title>{title}</title>
<script src="/__e2e/agent.js"></script>
<style>body{{font:16px sans-serif;margin:2em}} h1{{color:#2a5d9f}}</style></head>
<body><h1>{title}</h1><p>Fixture portal page <code>{host}{path}</code>.</p>
<p id="status">교사용 포털 (fixture)</p></body></html>
"""

POLL_SECONDS = 10.0


class Page:
    """A page whose agent has polled at least once."""

    def __init__(self, page_id, host, path):
        self.id = page_id
        self.host = host
        self.path = path
        self.first_seen = time.monotonic()
        self.last_poll = self.first_seen
        self.queue = []
        self.polling = 0


class FixturePortal:
    """State shared between the server threads and the driver."""

    def __init__(self, cert_file, key_file, port=443, address="127.0.0.1"):
        self._cond = threading.Condition()
        self.requests = []  # (monotonic time, host, method, path)
        self.beacons = []  # (monotonic time, host, dict)
        self.pages = {}  # page id -> Page
        self.results = {}  # snippet id -> dict
        self._next_id = 1
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert_file, key_file)
        self._server = _Server((address, port), _Handler, context, self)
        self._thread = threading.Thread(target=self._server.serve_forever, name="fixture-portal",
                                        daemon=True)

    def start(self):
        self._thread.start()

    def stop(self):
        self._server.shutdown()
        self._server.server_close()
        with self._cond:
            self._cond.notify_all()

    # Recording -------------------------------------------------------------

    def _record(self, host, method, path):
        with self._cond:
            self.requests.append((time.monotonic(), host, method, path))
            self._cond.notify_all()

    def wait_for(self, predicate, timeout):
        """Waits until predicate() (called under the lock) is true; returns its value or None."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                value = predicate()
                if value:
                    return value
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._cond.wait(min(left, 0.5))

    def request_count(self):
        with self._cond:
            return len(self.requests)

    def wait_request(self, path, host=None, since=0, timeout=20.0):
        """Waits for a GET of exactly `path` (query excluded); returns the record or None."""

        def find():
            for record in self.requests[since:]:
                _, rhost, method, rpath = record
                if method == "GET" and rpath.split("?", 1)[0] == path and (host is None or rhost == host):
                    return record
            return None

        return self.wait_for(find, timeout)

    def wait_beacon(self, since_time, host=None, path=None, timeout=30.0):
        def find():
            for when, bhost, body in self.beacons:
                if when >= since_time and (host is None or bhost == host) and \
                        (path is None or body.get("path") == path):
                    return when, bhost, body
            return None

        return self.wait_for(find, timeout)

    # Remote control --------------------------------------------------------

    def wait_page(self, host=None, path=None, since_time=0.0, timeout=30.0):
        """Waits for the newest live page on `host` (and `path`) first seen after since_time."""

        def find():
            now = time.monotonic()
            found = [p for p in self.pages.values()
                     if p.first_seen >= since_time and (host is None or p.host == host)
                     and (path is None or p.path == path)
                     and (p.polling or now - p.last_poll < 1.0)]
            return max(found, key=lambda p: p.first_seen) if found else None

        return self.wait_for(find, timeout)

    def run(self, page, code, timeout=15.0):
        """Runs `code` (the body of an async function) in `page`.

        Returns ("ok", value), ("error", text) or ("timeout", None) when the page
        did not report back within `timeout` seconds.
        """
        with self._cond:
            snippet_id = self._next_id
            self._next_id += 1
            page.queue.append({"id": snippet_id, "code": code})
            self._cond.notify_all()
        result = self.wait_for(lambda: self.results.get(snippet_id), timeout)
        if result is None:
            return "timeout", None
        if result.get("ok"):
            return "ok", result.get("value")
        return "error", result.get("error")

    def _take_snippet(self, page_id, host, path):
        deadline = time.monotonic() + POLL_SECONDS
        with self._cond:
            page = self.pages.get(page_id)
            if page is None:
                page = self.pages[page_id] = Page(page_id, host, path)
                self._cond.notify_all()
            page.polling += 1
            try:
                while not page.queue:
                    left = deadline - time.monotonic()
                    if left <= 0:
                        return None
                    self._cond.wait(min(left, 0.5))
                return page.queue.pop(0)
            finally:
                page.polling -= 1
                page.last_poll = time.monotonic()

    def _put_result(self, body):
        with self._cond:
            if isinstance(body, dict) and "id" in body:
                self.results[body["id"]] = body
                self._cond.notify_all()

    def _put_beacon(self, host, body):
        with self._cond:
            self.beacons.append((time.monotonic(), host, body))
            self._cond.notify_all()


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, address, handler, context, portal):
        self.context = context
        self.portal = portal
        super().__init__(address, handler)

    def finish_request(self, request, client_address):
        # The TLS handshake runs in the request's own thread, so a slow client
        # never stalls the accept loop.
        request.settimeout(30)
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            super().finish_request(tls, client_address)
        finally:
            tls.close()

    def handle_error(self, request, client_address):
        pass  # clients that go away mid-request are normal here


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "fixture-portal"

    def log_message(self, *args):
        pass

    def _host(self):
        return (self.headers.get("Host") or "").split(":")[0].lower()

    def _send(self, status, body=b"", content_type="text/plain; charset=utf-8"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if body:
            self.wfile.write(body)

    def do_GET(self):
        portal = self.server.portal
        host = self._host()
        portal._record(host, "GET", self.path)
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/__e2e/agent.js":
            self._send(200, AGENT_JS.encode(), "text/javascript; charset=utf-8")
        elif url.path == "/__e2e/poll":
            query = urllib.parse.parse_qs(url.query)
            page_id = query.get("page", [""])[0]
            snippet = portal._take_snippet(page_id, host, query.get("path", [""])[0])
            if snippet is None:
                self._send(204)
            else:
                self._send(200, json.dumps(snippet).encode(), "application/json")
        elif url.path == "/favicon.ico":
            self._send(404)
        else:
            title = "Horalis fixture portal" if host.endswith("horalis.example") else "Other site"
            page = PAGE_HTML.format(title=title, host=host, path=url.path)
            self._send(200, page.encode(), "text/html; charset=utf-8")

    def do_POST(self):
        portal = self.server.portal
        host = self._host()
        portal._record(host, "POST", self.path)
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length) if length else b""
        try:
            body = json.loads(raw or b"null")
        except ValueError:
            body = None
        path = urllib.parse.urlsplit(self.path).path
        if path == "/__e2e/result":
            portal._put_result(body)
        elif path == "/__e2e/beacon":
            portal._put_beacon(host, body if isinstance(body, dict) else {})
        self._send(204)
