"""What the browser fixture scripts share: Debian's chromium and firefox-esr installed when asked, and one
headless run of a browser that ends once the page it was given has told the server so."""

import os
import signal
import subprocess
import time


def install():
    """Installs Debian's chromium and firefox-esr with apt-get (as root, or through sudo)."""
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "update", "-qq"], check=True, env=env)
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends", "chromium", "firefox-esr"],
                   check=True, env=env)


def run_browser(command, server, env=None, wait=120):
    """Runs the browser until server.done is set (the page's last request), lets it write what it keeps,
    then ends it as a logout would if the page could not close it."""
    server.done.clear()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env,
                               start_new_session=True)
    if not server.done.wait(wait):
        os.killpg(process.pid, signal.SIGKILL)
        raise RuntimeError("%s never finished the page; requests seen: %s" % (command[0], getattr(server, "log", [])))
    time.sleep(3)
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(30)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    time.sleep(1)
