"""The end-to-end environment: a private network and mount namespace in which the
portal's host names resolve to 127.0.0.1, a test CA that the system bundle
trusts, the fixture portal over HTTPS on port 443, Xvfb, a session bus with the
notification recorder, and a tray host (trayer) for the X11 system tray.

    enter_namespace()         re-runs the calling script inside the namespaces
                              and a session bus (call it first thing in main);
                              everything started inside ends with the run
    with Environment(workdir) as env:
        env.portal            the FixturePortal (remote control, request log)
        env.x                 X helpers: windows, tray icon, popup menus, clicks
        env.recorder          the notification recorder's D-Bus client
        env.spawn(argv)       starts a program with the environment a user's
                              session would give it

Needs root (for unshare, mounts and port 443), /usr/bin/python3 with python3-dbus,
python3-gi and python3-xlib, and xvfb, xdotool, trayer, openssl, imagemagick.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import time

SYSTEM_PYTHON = "/usr/bin/python3"
HERE = os.path.dirname(os.path.abspath(__file__))
if HERE not in sys.path:
    sys.path.insert(0, HERE)
INSIDE_MARK = "VORN_E2E_INSIDE"

SERVICE_DOMAIN = "horalis.example"
PORTAL_HOST = "www." + SERVICE_DOMAIN
PORTAL_URL = "https://" + PORTAL_HOST + "/u"
OTHER_HOST = "other.example"
SUBDOMAIN_HOST = "sub." + SERVICE_DOMAIN
NESTED_HOST = "evil." + PORTAL_HOST
HOST_NAMES = [PORTAL_HOST, SERVICE_DOMAIN, SUBDOMAIN_HOST, NESTED_HOST, OTHER_HOST]

SCREEN = "1920x1080x24"
SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
XKM_DIR = "/var/lib/xkb"


# The namespace's first process: runs the command and reaps every orphan until it ends.
_REAPER = """
import os, sys
child = os.fork()
if child == 0:
    os.execvp(sys.argv[1], sys.argv[1:])
while True:
    pid, status = os.wait()
    if pid == child:
        sys.exit(os.waitstatus_to_exitcode(status) & 0xFF)
"""


def enter_namespace(timeout=600):
    """Re-runs this script inside `unshare --net --mount --pid --fork` and `dbus-run-session`.

    Returns in the inner run; the outer run exits with the inner one's code.
    """
    if os.environ.get(INSIDE_MARK) == "1":
        return
    if os.geteuid() != 0:
        sys.exit("the end-to-end harness needs root (network and mount namespaces, port 443)")
    env = dict(os.environ)
    env[INSIDE_MARK] = "1"
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY"):
        env.pop(name, None)
    # The session's own runtime folder: the session bus and the accessibility bus
    # that it starts on demand put their sockets there, so parallel runs never meet.
    import tempfile
    runtime = tempfile.mkdtemp(prefix="vorn-e2e-runtime-")
    env["XDG_RUNTIME_DIR"] = runtime
    # A private PID namespace too: when the run ends, however it ends, the kernel
    # ends every process that was started inside it.
    argv = ["unshare", "--net", "--mount", "--pid", "--mount-proc", "--fork", "--kill-child", "--",
            SYSTEM_PYTHON, "-c", _REAPER,
            "dbus-run-session", "--", SYSTEM_PYTHON, os.path.abspath(sys.argv[0])] + sys.argv[1:]
    child = subprocess.Popen(argv, env=env, start_new_session=True, preexec_fn=_die_with_parent)

    def stop(signum, _frame):
        _kill_group(child)
        shutil.rmtree(runtime, ignore_errors=True)
        sys.exit(128 + signum)

    signal.signal(signal.SIGTERM, stop)
    try:
        code = child.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        print(f"e2e: the run took longer than {timeout} s; stopped", file=sys.stderr)
        _kill_group(child)
        code = 124
    except KeyboardInterrupt:
        _kill_group(child)
        code = 130
    shutil.rmtree(runtime, ignore_errors=True)
    sys.exit(code)


def _die_with_parent():
    """In the child before exec: SIGKILL when the parent ends, however it ends (even
    killed by ctest's timeout), so the namespace and all in it end with the run."""
    import ctypes
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def _kill_group(process, grace=3.0):
    """Ends a process started with start_new_session=True, with its process group."""
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait(timeout=grace)


def _run(argv, **kwargs):
    return subprocess.run(argv, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=kwargs.pop("timeout", 30), **kwargs)


class Process:
    """A started program with its output in files; ended with its whole process group."""

    def __init__(self, argv, env, workdir, name):
        self.argv = argv
        self.stdout_path = os.path.join(workdir, name + ".stdout")
        self.stderr_path = os.path.join(workdir, name + ".stderr")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.started = time.monotonic()
            self.popen = subprocess.Popen(argv, env=env, stdout=out, stderr=err,
                                          stdin=subprocess.DEVNULL, start_new_session=True,
                                          cwd=workdir)
        self.pid = self.popen.pid

    def alive(self):
        return self.popen.poll() is None

    def wait(self, timeout):
        """The exit code, or None when the process still runs after `timeout` seconds."""
        try:
            return self.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stop(self):
        _kill_group(self.popen)


class Environment:
    """The whole e2e environment; use it as a context manager (inside the namespace)."""

    def __init__(self, workdir, screen=SCREEN, tray=True, notifications=True):
        self.workdir = os.path.abspath(workdir)
        self.screen = screen
        self.want_tray = tray
        self.want_notifications = notifications
        self._processes = []
        self._mounts = []
        self.portal = None
        self.x = None
        self.recorder = None
        self.display = None

    # Set-up ------------------------------------------------------------------

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _start(self):
        if os.environ.get(INSIDE_MARK) != "1":
            raise RuntimeError("Environment must run inside enter_namespace()")
        if os.path.isdir(self.workdir):
            shutil.rmtree(self.workdir)
        for sub in ("home", "config", "cache", "data", "pki"):
            os.makedirs(os.path.join(self.workdir, sub), mode=0o700, exist_ok=True)
        self._network()
        self._hosts()
        self._certificates()
        from fixture_portal import FixturePortal
        self.portal = FixturePortal(self._cert, self._key)
        self.portal.start()
        self._xvfb()
        from x11 import X
        self.x = X(self.display)
        self._accessibility_bus()
        if self.want_notifications:
            self._notification_recorder()
        if self.want_tray:
            self._trayer()

    def _network(self):
        _run(["ip", "link", "set", "lo", "up"])
        # Host lookups ignore /etc/hosts entries while 127.0.0.1 is lo's only address.
        _run(["ip", "addr", "add", "127.0.0.2/32", "dev", "lo"])

    def _bind(self, source, target):
        _run(["mount", "--bind", source, target])
        self._mounts.append(target)

    def _hosts(self):
        path = os.path.join(self.workdir, "hosts")
        with open("/etc/hosts") as f:
            system = f.read()
        with open(path, "w") as f:
            f.write(system.rstrip("\n") + "\n# vorn e2e\n")
            for name in HOST_NAMES:
                f.write(f"127.0.0.1\t{name}\n")
        self._bind(path, "/etc/hosts")
        # Private X socket folder: several runs may use the same display number.
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        _run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/tmp/.X11-unix"])
        self._mounts.append("/tmp/.X11-unix")

    def _certificates(self):
        pki = os.path.join(self.workdir, "pki")
        ca_key, ca_cert = os.path.join(pki, "ca.key"), os.path.join(pki, "ca.pem")
        self._key, self._cert = os.path.join(pki, "server.key"), os.path.join(pki, "server.pem")
        csr, ext = os.path.join(pki, "server.csr"), os.path.join(pki, "server.ext")
        _run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
              "-nodes", "-keyout", ca_key, "-out", ca_cert, "-days", "2", "-subj",
              "/CN=vorn e2e test CA", "-addext", "basicConstraints=critical,CA:TRUE",
              "-addext", "keyUsage=critical,keyCertSign,cRLSign"])
        _run(["openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
              "-keyout", self._key, "-out", csr, "-subj", "/CN=" + PORTAL_HOST])
        with open(ext, "w") as f:
            f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                    "extendedKeyUsage=serverAuth\nsubjectAltName=" +
                    ",".join("DNS:" + n for n in HOST_NAMES) + "\n")
        _run(["openssl", "x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key,
              "-CAcreateserial", "-out", self._cert, "-days", "2", "-extfile", ext])
        self.ca_cert = ca_cert
        bundle = os.path.join(pki, "ca-certificates.crt")
        with open(bundle, "w") as out:
            if os.path.exists(SYSTEM_BUNDLE):
                with open(SYSTEM_BUNDLE) as f:
                    out.write(f.read().rstrip("\n") + "\n")
            with open(ca_cert) as f:
                out.write(f.read())
        if not os.path.exists(SYSTEM_BUNDLE):
            os.makedirs(os.path.dirname(SYSTEM_BUNDLE), exist_ok=True)
            open(SYSTEM_BUNDLE, "a").close()
        self._bind(bundle, SYSTEM_BUNDLE)

    def _xvfb(self):
        # Private folder for Xvfb's compiled keymap (server-<display>.xkm): parallel
        # runs use the same display number and would overwrite each other's file.
        if os.path.isdir(XKM_DIR):
            _run(["mount", "-t", "tmpfs", "-o", "mode=0755", "tmpfs", XKM_DIR])
            self._mounts.append(XKM_DIR)
        read_fd, write_fd = os.pipe()
        log = open(os.path.join(self.workdir, "xvfb.log"), "wb")
        popen = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.screen, "-nolisten", "tcp",
             "-nolock", "-noreset", "+extension", "XTEST"],
            pass_fds=(write_fd,), stdout=log, stderr=log, start_new_session=True)
        log.close()
        os.close(write_fd)
        self._processes.append(popen)
        number = self._read_line(read_fd, 15, "Xvfb")
        self.display = ":" + number.strip()

    @staticmethod
    def _read_line(fd, timeout, what):
        import select
        data = b""
        deadline = time.monotonic() + timeout
        try:
            while b"\n" not in data:
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([fd], [], [], left)[0]:
                    raise RuntimeError(f"{what} did not start within {timeout} s")
                chunk = os.read(fd, 256)
                if not chunk:
                    raise RuntimeError(f"{what} ended during start-up")
                data += chunk
        finally:
            os.close(fd)
        return data.decode().split("\n", 1)[0]

    def session_env(self, **extra):
        """The environment of a user's session in this test desktop."""
        env = {
            "PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
            "LANG": "C.UTF-8",
            "HOME": os.path.join(self.workdir, "home"),
            "XDG_CONFIG_HOME": os.path.join(self.workdir, "config"),
            "XDG_CACHE_HOME": os.path.join(self.workdir, "cache"),
            "XDG_DATA_HOME": os.path.join(self.workdir, "data"),
            "XDG_RUNTIME_DIR": os.environ["XDG_RUNTIME_DIR"],
            "DISPLAY": self.display or "",
            "DBUS_SESSION_BUS_ADDRESS": os.environ.get("DBUS_SESSION_BUS_ADDRESS", ""),
            "GDK_BACKEND": "x11",
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        env.update({k: v for k, v in extra.items() if v is not None})
        for k in [k for k, v in extra.items() if v is None]:
            env.pop(k, None)
        return env

    def _accessibility_bus(self):
        """Starts the session's accessibility bus now, not on the first GTK program's demand."""
        import dbus
        bus = dbus.SessionBus()
        deadline = time.monotonic() + 15
        while True:
            try:
                launcher = bus.get_object("org.a11y.Bus", "/org/a11y/bus")
                self.a11y_address = str(launcher.GetAddress(dbus_interface="org.a11y.Bus", timeout=5))
                return
            except dbus.DBusException as e:
                if time.monotonic() > deadline:
                    raise RuntimeError(f"the accessibility bus did not start: {e}")
                time.sleep(0.2)

    def _notification_recorder(self):
        read_fd, write_fd = os.pipe()
        popen = subprocess.Popen([SYSTEM_PYTHON, os.path.join(HERE, "notification_recorder.py")],
                                 env=self.session_env(), stdout=write_fd,
                                 stderr=open(os.path.join(self.workdir, "recorder.log"), "wb"),
                                 start_new_session=True)
        os.close(write_fd)
        self._processes.append(popen)
        if self._read_line(read_fd, 15, "the notification recorder") != "ready":
            raise RuntimeError("the notification recorder did not report ready")
        self.recorder = RecorderClient()

    def _trayer(self):
        log = open(os.path.join(self.workdir, "trayer.log"), "wb")
        popen = subprocess.Popen(
            ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
             "--height", "32", "--heighttype", "pixel", "--SetDockType", "false",
             "--SetPartialStrut", "false", "--transparent", "false", "--tint", "0xdddddd"],
            env=self.session_env(), stdout=log, stderr=log, start_new_session=True)
        log.close()
        self._processes.append(popen)
        if not self.x.wait(self.x.tray_selection_owner, 15):
            raise RuntimeError("trayer did not take the system tray selection")

    # Use -----------------------------------------------------------------------

    def spawn(self, argv, name="program", **env):
        """Starts argv as a user in this desktop would; the Process is ended at close()."""
        process = Process(argv, self.session_env(**env), self.workdir, name)
        self._processes.append(process)
        return process

    def screenshot(self, path):
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        subprocess.run(["import", "-display", self.display, "-window", "root", path],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20, check=False)
        return path

    def autostart_dir(self):
        return os.path.join(self.workdir, "config", "autostart")

    # Clean-up ----------------------------------------------------------------

    def close(self):
        if self.portal is not None:
            self.portal.stop()
            self.portal = None
        if self.x is not None:
            self.x.close()
            self.x = None
        for process in reversed(self._processes):
            if isinstance(process, Process):
                process.stop()
            else:
                _kill_group(process)
        self._processes = []
        for target in reversed(self._mounts):
            subprocess.run(["umount", "-l", target], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=10, check=False)
        self._mounts = []


class RecorderClient:
    """The test's side of notification_recorder.py."""

    def __init__(self):
        import dbus
        self._bus = dbus.SessionBus()
        obj = self._bus.get_object("org.freedesktop.Notifications", "/recorder")
        self._iface = dbus.Interface(obj, "org.vorn.e2e.Recorder")

    def recorded(self):
        return json.loads(str(self._iface.Recorded()))

    def click(self, notification_id, action="default"):
        self._iface.Click(notification_id, action)

    def reset(self):
        self._iface.Reset()

    def wait(self, predicate, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            found = [n for n in self.recorded() if predicate(n)]
            if found or time.monotonic() > deadline:
                return found
            time.sleep(0.1)
