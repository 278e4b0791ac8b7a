"""The whole first configuration by keyboard only, while Orca runs, and what
Orca says at each step: the texts it hands its speech server, one a line
(speech_server.py writes them; Orca's own debug log is written in blocks,
too late to follow). Each step waits for the words, in order, then until
Orca has been quiet for a moment; never on a fixed time. Run by
orca_e2e.sh once the program has started; arguments: the spoken texts'
file, the test user database's password."""

import html
import re
import subprocess
import sys
import time

SPOKEN, PASSWORD = sys.argv[1:3]
MARKUP = re.compile(r"<[^>]*>")


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def spoken():
    """What Orca has said so far, as text (its speech markup taken away)."""
    try:
        with open(SPOKEN, encoding="utf-8", errors="replace") as said:
            return [html.unescape(MARKUP.sub("", line)).strip() for line in said]
    except FileNotFoundError:
        return []


heard = 0  # utterances taken by earlier steps


def said_within(words, seconds):
    """Whether Orca says each of words, in this order, since the last step,
    within so many seconds."""
    deadline = time.monotonic() + seconds
    while True:
        text = " | ".join(spoken()[heard:])
        at = 0
        for word in words:
            found = text.find(word, at)
            if found < 0:
                break
            at = found + len(word)
        else:
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(0.2)


def expect(step, *words, seconds=60):
    """Waits until Orca has said each of words, in this order, since the last
    step, then until it has been quiet for a moment."""
    global heard
    if not said_within(words, seconds):
        fail(f"{step}: Orca did not say {words!r}; it said: {spoken()[heard:]!r}")
    quiet_since, count = time.monotonic(), len(spoken())
    while time.monotonic() - quiet_since < 1.0:
        time.sleep(0.2)
        if len(spoken()) != count:
            quiet_since, count = time.monotonic(), len(spoken())
    print(f"{step}: {' | '.join(spoken()[heard:])}")
    heard = count


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "80", *names], check=True)


def file_menu(step):
    """Opens the File menu. Alt+F now and then reaches Qt without its F while
    Orca is busy with a box that just closed: Escape, and again."""
    for _ in range(3):
        keys("alt+f")
        if said_within(("Save Message",), 10):
            break
        keys("Escape")
    expect(step, "Save Message")


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "40", "--", text], check=True)


expect("The window opens on the Setting page", "Welcora V2.0 Setting frame", "Setting page tab")
# Every box and button of the page, in the focus order, then round again.
for step, words in [
    ("Tab", ("Zentaro.ini Path:", "text")),
    ("Tab", ("Browse", "push button")),
    ("Tab", ("Discover", "push button", "Reads the user database settings from Zentaro.ini")),
    ("Tab", ("User DB Login User:", "text")),
    ("Tab", ("User DB Login PWD:", "password text")),
    ("Tab", ("User DB Data Source:", "text")),
    ("Tab", ("Save Configuration", "push button")),
    ("Tab", ("ISP Name", "text")),
    ("Tab, round to the tab row", ("Setting page tab",)),
]:
    keys("Tab")
    expect(step, *words)

keys("Tab", "Tab", "Tab")
expect("Tab to Discover", "Discover", "push button")
keys("Return")
expect("Discover meets +@", "Enter Login Password !")
keys("Return")
expect("The password box asks for the password",
       "User DB Login PWD:", "password text", "type it here, then Save Configuration")
type_text(PASSWORD)
keys("Tab", "Tab")
expect("Tab to Save Configuration", "Save Configuration", "push button")
keys("Return")
expect("Asked before another program's command is replaced",
       "Zentaro now runs this command for every accounting event", "/opt/billing/hook $user",
       "Replace it?")
keys("alt+r")
expect("Replace: the sender is not beside the program", "Zentaro will not find the sender")
keys("Return")

keys("ctrl+shift+Tab")
expect("Ctrl+Shift+Tab from inside the page", "Message page tab")
keys("Tab")
expect("The template box and its typo", "Welcome message",
       "Not filled in by the sender: %usrname% (did you mean %username%?)")
keys("Tab", "Tab", "Tab")
expect("Tab to Test", "Test", "push button")
keys("Return")
expect("Test shows the message as it stands", "Dear %usrname%")
keys("Return")

file_menu("The File menu")
keys("t")
expect("Test Connection's answer", "Connected to the data source \"ZentaroUsers\" as the user \"acct\"")
keys("Return")
expect("The box closes", "Welcora V2.0 Setting frame")
file_menu("The File menu again")
keys("Up", "Return")  # Exit
print("orca: every step heard as expected")
