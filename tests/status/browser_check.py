#!/usr/bin/env python3
"""Drives Debian's chromium, headless, over the DevTools protocol through the
status page at URL: types number, year and code into the form by keyboard and
sends it, reads the answer, takes screenshots (desktop and phone widths), and
fetches the answers for a wrong code and for an unknown number.

    browser_check.py URL NR AN COD WRONG_URL UNKNOWN_URL SHOTS_PREFIX

Prints one JSON object: {"form", "answer", "wrong", "unknown", "shots"}.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket

BOUND_S = 300  # a browser that never answers fails the test, however loaded the machine


class Page:
    def __init__(self, ws_url):
        self.ws = websocket.create_connection(ws_url, timeout=BOUND_S)
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == self.next_id:
                if "error" in msg:
                    raise RuntimeError(f"{method}: {msg['error']}")
                return msg.get("result", {})
            self.events.append(msg)

    def wait_event(self, name):
        while True:
            for i, e in enumerate(self.events):
                if e.get("method") == name:
                    del self.events[: i + 1]
                    return e
            self.events.append(json.loads(self.ws.recv()))

    def navigate(self, url):
        self.events.clear()
        self.call("Page.navigate", url=url)
        self.wait_event("Page.loadEventFired")

    def evaluate(self, expression):
        return self.call("Runtime.evaluate", expression=expression, returnByValue=True)["result"].get("value")

    def key(self, key, code, text=None, vk=0):
        down = {"type": "keyDown", "key": key, "code": code, "windowsVirtualKeyCode": vk}
        if text:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code, windowsVirtualKeyCode=vk)

    def screenshot(self, path, width, height, mobile):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1, mobile=mobile)
        data = self.call("Page.captureScreenshot", format="png", captureBeyondViewport=False)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))


def start_browser(profile):
    args = [shutil.which("chromium") or "chromium", "--headless=new", "--disable-gpu",
            "--no-first-run", "--no-default-browser-check", "--disable-extensions", "--disable-sync",
            "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0", "--user-data-dir=" + profile,
            "about:blank"]
    # Chromium refuses to start as root with its sandbox; the one page it
    # opens then is our own, on the loopback.
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    port_file = os.path.join(profile, "DevToolsActivePort")
    deadline = time.monotonic() + BOUND_S
    while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
        if proc.poll() is not None or time.monotonic() > deadline:
            proc.kill()
            raise RuntimeError("chromium did not open its DevTools port")
        time.sleep(0.05)
    port = open(port_file).read().split()[0]
    while True:
        try:
            targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=BOUND_S))
            pages = [t for t in targets if t.get("type") == "page"]
            if pages:
                return proc, pages[0]["webSocketDebuggerUrl"]
        except OSError:
            pass
        if time.monotonic() > deadline:
            proc.kill()
            raise RuntimeError("chromium shows no page")
        time.sleep(0.05)


def main():
    url, nr, an, cod, wrong_url, unknown_url, shots = sys.argv[1:8]
    profile = tempfile.mkdtemp(prefix="prm-chromium-")
    proc = None
    try:
        proc, ws_url = start_browser(profile)
        page = Page(ws_url)
        page.call("Page.enable")
        page.call("Emulation.setDeviceMetricsOverride", width=1024, height=768, deviceScaleFactor=1, mobile=False)
        page.navigate(url)
        form = page.evaluate("document.body.innerText")
        page.screenshot(shots + "form_phone.png", 390, 844, True)
        # A clerk's or a citizen's way: the keyboard only.
        page.evaluate("document.getElementById('nr').focus()")
        for value in (nr, an, cod):
            page.call("Input.insertText", text=value)
            page.key("Tab", "Tab", vk=9)
        page.events.clear()
        page.evaluate("document.getElementById('nr').focus()")
        page.key("Enter", "Enter", text="\r", vk=13)
        page.wait_event("Page.loadEventFired")
        answer = page.evaluate("document.body.innerText")
        location = page.evaluate("location.pathname")
        page.screenshot(shots + "answer_desktop.png", 1024, 768, False)
        page.screenshot(shots + "answer_phone.png", 390, 844, True)
        page.navigate(wrong_url)
        wrong = page.evaluate("document.documentElement.outerHTML")
        page.navigate(unknown_url)
        unknown = page.evaluate("document.documentElement.outerHTML")
        print(json.dumps({"form": form, "answer": answer, "location": location, "wrong": wrong,
                          "unknown": unknown, "shots": shots}))
    finally:
        if proc:
            proc.kill()
            proc.wait()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
