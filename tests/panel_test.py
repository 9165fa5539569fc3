#!/usr/bin/env python3
"""The board in a browser page (--panel), as a user meets it.

"browser": echo-test and counter-run served to headless Chromium driven by
Selenium, one browser for both runs: START: on the page, port B's LEDs
following port A, a port A switch changing port B on the page and in the
trace, a second page seeing the same, a GATE switch holding a count.

"guard": what may not reach the panel, by plain HTTP: another Host,
another site's Origin, off loopback a request without the token, malformed
and oversized requests; and the runs --panel refuses before they start.

No fixed waits: each check waits for what it looks for, a minute at most.
"""
import http.client
import os
import pty
import queue
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import urllib.parse

ECHO_TEST = os.environ["ECHO_TEST"]
COUNTER_RUN = os.environ.get("COUNTER_RUN", "")
TIMEOUT = 60

failures = []


def check(name, ok, detail=""):
    if ok:
        print(f"ok: {name}")
    else:
        print(f"FAIL: {name}" + (f"\n    {detail}" if detail else ""))
        failures.append(name)


class Run:
    """A bench program with --panel: its URL read from stderr, its standard
    output drained all the time (so the pass never blocks on it) and
    searched for the byte strings asked for."""

    def __init__(self, argv, env=None):
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=env)
        self.lines = queue.Queue()
        self.stderr = []
        self.wanted = {}
        self.lock = threading.Lock()
        threading.Thread(target=self._read_stderr, daemon=True).start()
        threading.Thread(target=self._drain_stdout, daemon=True).start()
        self.url = None
        try:
            while self.url is None:
                line = self.lines.get(timeout=TIMEOUT)
                if line is None:
                    break
                found = re.search(r"panel: (http://\S+)", line)
                if found:
                    self.url = found.group(1)
        except queue.Empty:
            pass
        parsed = urllib.parse.urlsplit(self.url or "http://none:0/")
        self.host, self.port = parsed.hostname, parsed.port
        self.token = urllib.parse.parse_qs(parsed.query).get("token", [""])[0]

    def _read_stderr(self):
        for raw in self.proc.stderr:
            line = raw.decode(errors="replace")
            self.stderr.append(line)
            self.lines.put(line)
        self.lines.put(None)

    def _drain_stdout(self):
        tail = b""
        while True:
            chunk = self.proc.stdout.read1(1 << 16)
            if not chunk:
                break
            seen = tail + chunk
            with self.lock:
                for pattern, event in self.wanted.items():
                    if not event.is_set() and pattern in seen:
                        event.set()
            tail = seen[-64:]

    def watch_output(self, pattern):
        """An event set once standard output has carried pattern."""
        with self.lock:
            return self.wanted.setdefault(pattern, threading.Event())

    def stop(self):
        """SIGTERM, as Ctrl-C would; the run ends promptly, status 143."""
        self.proc.send_signal(signal.SIGTERM)
        try:
            status = self.proc.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            status = self.proc.wait()
        return status


def request(run, method, path, headers=None, body=None, host=None):
    """One request on a connection of its own: (status, headers, body)."""
    connection = http.client.HTTPConnection(host or run.host, run.port, timeout=TIMEOUT)
    connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
    for name, value in (headers or {}).items():
        connection.putheader(name, value)
    connection.putheader("Content-Length", str(len(body or b"")))
    connection.endheaders(body)
    response = connection.getresponse()
    data = response.read() if not path.startswith("/events") else response.read1(200)
    connection.close()
    return response.status, response.getheaders(), data


def raw_exchange(run, data):
    """Bytes sent as they are; the status line that came back, if any."""
    with socket.create_connection((run.host, run.port), timeout=TIMEOUT) as s:
        s.sendall(data)
        reply = b""
        while b"\r\n" not in reply:
            chunk = s.recv(4096)
            if not chunk:
                break
            reply += chunk
    return reply.split(b"\r\n", 1)[0].decode(errors="replace")


def guard_checks():
    run = Run([ECHO_TEST, "--panel", "0", "--console", "none"])
    check("loopback: the URL on stderr, no token", run.url is not None and run.host == "127.0.0.1"
          and run.token == "", "".join(run.stderr))
    own = f"127.0.0.1:{run.port}"
    cases = [
        ("the page", "GET", "/", {"Host": own}, 200),
        ("localhost for loopback", "GET", "/panel.js", {"Host": f"localhost:{run.port}"}, 200),
        ("a name rebound to loopback", "GET", "/", {"Host": f"evil.example:{run.port}"}, 403),
        ("no Host", "GET", "/", {}, 403),
        ("another site's page", "GET", "/", {"Host": own, "Origin": "http://evil.example"}, 403),
        ("another site on the live channel", "GET", "/events", {"Host": own, "Origin": "http://evil.example"}, 403),
        ("another site's switch", "POST", "/switch?group=portA&line=0&level=0",
         {"Host": own, "Origin": "http://evil.example"}, 403),
        ("a switch with no Origin", "POST", "/switch?group=portA&line=0&level=0", {"Host": own}, 403),
        ("its own page's switch, wrong line", "POST", "/switch?group=portA&line=8&level=0",
         {"Host": own, "Origin": f"http://{own}"}, 400),
        ("a body too large", "POST", "/switch", {"Host": own, "Origin": f"http://{own}"}, 413),
        ("a path there is not", "GET", "/etc/passwd", {"Host": own}, 404),
    ]
    for name, method, path, headers, expected in cases:
        body = b"x" * 100000 if "large" in name else None
        try:
            status = request(run, method, path, headers, body)[0]
        except (OSError, http.client.HTTPException) as error:
            status = repr(error)
        check(f"loopback: {name} -> {expected}", status == expected, f"got {status}")
    check("a request line that is no HTTP -> 400", raw_exchange(run, b"HELLO THERE\r\n\r\n").startswith("HTTP/1.1 400"))
    long_line = b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\nHost: " + own.encode() + b"\r\n\r\n"
    check("a request line too long -> 414", raw_exchange(run, long_line).startswith("HTTP/1.1 414"))
    long_header = b"GET / HTTP/1.1\r\nHost: " + own.encode() + b"\r\nX: " + b"b" * 20000 + b"\r\n\r\n"
    check("a header too long -> 400", raw_exchange(run, long_header).startswith("HTTP/1.1 400"))
    status, _, data = request(run, "GET", "/events", {"Host": own})
    check("after all that the program goes on, the live channel answering",
          status == 200 and data.startswith(b"data: {") and run.proc.poll() is None, f"{status} {data[:80]!r}")

    # The port taken: one line, exit 2, the trace file as it was.
    with tempfile.TemporaryDirectory() as work:
        trace = os.path.join(work, "trace.txt")
        with open(trace, "w") as f:
            f.write("kept\n")
        refused = subprocess.run([ECHO_TEST, "--panel", str(run.port), "--trace", trace, "--console", "none"],
                                 stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
        err = refused.stderr.decode()
        check("a port in use: exit 2, one line, the trace untouched",
              refused.returncode == 2 and err.count("\n") == 1 and "cannot listen on 127.0.0.1:" in err
              and open(trace).read() == "kept\n", f"{refused.returncode} {err!r}")
    check("the loopback run ends on SIGTERM with 143", run.stop() == 143)

    for value, says in [("1.2.3:0", "is not an IPv4 address"), ("192.0.2.1:0", "cannot listen on 192.0.2.1:0")]:
        refused = subprocess.run([ECHO_TEST, "--panel", value, "--passes", "1", "--console", "none"],
                                 stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
        err = refused.stderr.decode()
        check(f"--panel {value}: exit 2, one line", refused.returncode == 2 and err.count("\n") == 1
              and says in err and refused.stdout == b"", f"{refused.returncode} {err!r}")

    # The live screen on a terminal would hide the URL.
    controller, terminal = pty.openpty()
    refused = subprocess.run([ECHO_TEST, "--panel", "0", "--console", "screen"], stdin=terminal, stdout=terminal,
                             stderr=subprocess.PIPE, env=dict(os.environ, TERM="xterm"), timeout=TIMEOUT)
    os.close(terminal)
    os.close(controller)
    err = refused.stderr.decode()
    check("--panel with the live screen on a terminal: exit 2, one line",
          refused.returncode == 2 and err.count("\n") == 1 and "live screen" in err, f"{refused.returncode} {err!r}")

    # With the console left to auto on a terminal, the page has the screen:
    # the terminal is not drawn on, so the URL line stays in sight.
    controller, terminal = pty.openpty()
    quiet = subprocess.run([ECHO_TEST, "--panel", "0", "--passes", "100000"], stdin=subprocess.DEVNULL,
                           stdout=terminal, stderr=subprocess.PIPE, env=dict(os.environ, TERM="xterm"),
                           timeout=TIMEOUT)
    os.close(terminal)
    drawn = b""
    try:
        while chunk := os.read(controller, 4096):
            drawn += chunk
    except OSError:
        pass
    os.close(controller)
    check("--panel on a terminal: the URL said, the terminal left alone",
          quiet.returncode == 0 and b"panel: http://127.0.0.1:" in quiet.stderr and drawn == b"",
          f"{quiet.returncode} {quiet.stderr!r} {drawn[:60]!r}")

    # Off loopback: the token, as the URL gives it or as the page's cookie.
    run = Run([ECHO_TEST, "--panel", "0.0.0.0:0", "--console", "none"])
    check("off loopback: the URL carries a token", re.fullmatch(r"[0-9a-f]{32}", run.token or "") is not None,
          "".join(run.stderr))
    own = f"127.0.0.1:{run.port}"
    status, headers, _ = request(run, "GET", f"/?token={run.token}", {"Host": own}, host="127.0.0.1")
    cookie = next((v.split(";")[0] for k, v in headers if k.lower() == "set-cookie"), "")
    check("off loopback: the page with the token, and its cookie", status == 200 and run.token in cookie,
          f"{status} {headers}")
    cases = [
        ("without the token", "/", {"Host": own}, 403),
        ("with a wrong token", "/?token=" + "0" * 32, {"Host": own}, 403),
        ("the live channel without the token", "/events", {"Host": own}, 403),
        ("the live channel with the cookie", "/events", {"Host": own, "Cookie": cookie}, 200),
        ("the token, but a name for Host", f"/?token={run.token}", {"Host": f"evil.example:{run.port}"}, 403),
    ]
    for name, path, headers, expected in cases:
        status = request(run, "GET", path, headers, host="127.0.0.1")[0]
        check(f"off loopback: {name} -> {expected}", status == expected, f"got {status}")
    check("the run off loopback ends on SIGTERM with 143", run.stop() == 143)


def browser():
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait

    profile = tempfile.mkdtemp()
    options = Options()
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     f"--user-data-dir={profile}", "--window-size=1400,1300", "--no-first-run"]:
        options.add_argument(argument)
    options.binary_location = "/usr/bin/chromium"
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    return driver, By, WebDriverWait


def text_of(driver, By, element_id):
    return driver.find_element(By.ID, element_id).text


def leds(driver, By, group):
    """The group's byte as its LEDs show it."""
    return sum(int(driver.find_element(By.ID, f"led-{group}-{bit}").get_attribute("data-on")) << bit
               for bit in range(8))


def browser_checks(screenshot):
    driver, By, Wait = browser()
    wait = Wait(driver, TIMEOUT)
    try:
        # Port A reads 0x0D, a carriage return: START: stays on the screen.
        run = Run([ECHO_TEST, "--panel", "0", "--console", "screen", "--trace", "-", "--port-a", "0x0D"])
        driver.get(run.url)
        try:
            wait.until(lambda d: "START:" in text_of(d, By, "screen"))
            started = True
        except Exception:
            started = False
        check("the page shows START:", started, "".join(run.stderr))
        try:
            wait.until(lambda d: leds(d, By, "portA") == 0x0D and leds(d, By, "portB") == 0x0D
                       and text_of(d, By, "hex-portB") == "0x0D")
            check("port B's LEDs follow port A's, 0x0D", True)
        except Exception:
            check("port B's LEDs follow port A's, 0x0D", False, text_of(driver, By, "hex-portB"))
        written = run.watch_output(b"W 0x305 0x0F\n")
        read = run.watch_output(b"R 0x304 0x0F\n")
        driver.find_element(By.ID, "switch-portA-1").click()
        try:
            wait.until(lambda d: leds(d, By, "portB") == 0x0F and text_of(d, By, "hex-portB") == "0x0F"
                       and leds(d, By, "portA") == 0x0F)
            check("a port A switch: port B 0x0F on the page", True)
        except Exception:
            check("a port A switch: port B 0x0F on the page", False, text_of(driver, By, "hex-portB"))
        check("... and in the trace, read on port A and written to port B",
              read.wait(TIMEOUT) and written.wait(TIMEOUT))

        first = driver.current_window_handle
        driver.switch_to.new_window("tab")
        driver.get(run.url)
        try:
            # 0x0F on the console is the PC's sun, U+263C, filling the screen.
            wait.until(lambda d: text_of(d, By, "hex-portB") == "0x0F" and "\u263c" * 80 in text_of(d, By, "screen")
                       and d.find_element(By.ID, "switch-portA-1").get_attribute("data-level") == "1")
            check("a second page sees the same", True)
        except Exception:
            check("a second page sees the same", False, text_of(driver, By, "hex-portB"))
        # A switch flipped back on the second page shows on the first.
        driver.find_element(By.ID, "switch-portA-1").click()
        driver.close()
        driver.switch_to.window(first)
        try:
            wait.until(lambda d: text_of(d, By, "hex-portB") == "0x0D")
            check("the first page sees the second's switch, and its close cost the run nothing",
                  run.proc.poll() is None)
        except Exception:
            check("the first page sees the second's switch", False, text_of(driver, By, "hex-portB"))
        if screenshot:
            driver.save_screenshot(screenshot)
        check("the run ends on SIGTERM with 143, the page open", run.stop() == 143)

        if COUNTER_RUN:
            counter_checks(driver, By, wait)
    finally:
        driver.quit()


def counter_checks(driver, By, wait):
    run = Run([COUNTER_RUN, "--panel", "0", "--console", "none"])
    driver.get(run.url)

    def count_and_time(d):
        return text_of(d, By, "count-0"), text_of(d, By, "time")

    try:
        # Counting: two views at two times, two counts.
        seen = set()
        wait.until(lambda d: seen.add(count_and_time(d)) or len({c for c, _ in seen if c}) >= 2)
        check("counter 0 counts with GATE0 high", True)
    except Exception:
        check("counter 0 counts with GATE0 high", False, str(seen))
    driver.find_element(By.ID, "switch-gate0-0").click()
    try:
        wait.until(lambda d: d.find_element(By.ID, "gate-0").get_attribute("data-on") == "0")
        held = count_and_time(driver)
        # Board time goes on; the count holds.
        wait.until(lambda d: text_of(d, By, "time") != held[1])
        check("GATE0 low holds counter 0's count while board time goes on",
              text_of(driver, By, "count-0") == held[0], f"{held} then {count_and_time(driver)}")
    except Exception as error:
        check("GATE0 low holds counter 0's count", False, repr(error))
    driver.find_element(By.ID, "switch-gate0-0").click()
    try:
        held = text_of(driver, By, "count-0")
        wait.until(lambda d: d.find_element(By.ID, "gate-0").get_attribute("data-on") == "1"
                   and text_of(d, By, "count-0") != held)
        check("GATE0 high again: the count runs", True)
    except Exception:
        check("GATE0 high again: the count runs", False, count_and_time(driver))
    check("counter-run ends on SIGTERM with 143", run.stop() == 143)


if __name__ == "__main__":
    part = sys.argv[1] if len(sys.argv) > 1 else "guard"
    if part == "guard":
        guard_checks()
    else:
        browser_checks(os.environ.get("PANEL_SCREENSHOT"))
    print(f"{'FAILED' if failures else 'passed'}: {len(failures)} failure(s)")
    sys.exit(1 if failures else 0)
