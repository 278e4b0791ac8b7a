"""Reads the window through AT-SPI, as a screen reader does, while xdotool
types as a person would. Each check waits a few seconds for the bus to catch
up. Run by screenreader_e2e.sh; argument: the window's X id."""

import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

WINDOW = sys.argv[1]


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "50", *names], check=True)
    time.sleep(0.2)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "20", "--", text], check=True)
    time.sleep(0.2)


def back_to_window():
    """After a box closes, the keyboard goes back to the window (there is no
    window manager here to do it)."""
    subprocess.run(["xdotool", "windowfocus", "--sync", WINDOW], check=False)
    time.sleep(0.2)


def pump(seconds=0.2):
    """Lets the bus deliver its events for a while."""
    deadline = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def wait_for(what, check, seconds=10, seen=None):
    """Waits until check() gives something true; fails naming what, and
    what seen() gives then."""
    last = None
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            last = check()
            if last:
                return last
        except gi.repository.GLib.Error as error:
            last = error
        pump()
    fail(f"{what} (seen: {seen() if seen else last!r})")


# What a screen reader speaks when the keyboard moves: the object of the last
# event that says it took the focus.
took_focus = []


def on_focus(event):
    if event.detail1 == 1 and event.source is not None:
        took_focus.append(f"{event.source.get_role_name()} {event.source.get_name()!r}")


focus_listener = Atspi.EventListener.new(on_focus)
focus_listener.register("object:state-changed:focused")


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "Welcora":
            return app
    return None


def everything(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from everything(child)


def find(role, name=None):
    return [n for n in everything(app) if n.get_role_name() == role
            and (name is None or n.get_name() == name)]


def has(node, state):
    return node.get_state_set().contains(state)


def one(role, name):
    return wait_for(f"a {role} named {name!r}", lambda: (find(role, name) or [None])[0])


def focused():
    return [f"{n.get_role_name()} {n.get_name()!r}" for n in everything(app)
            if has(n, Atspi.StateType.FOCUSED)]


def selected_tabs():
    return [n.get_name() for n in find("page tab") if has(n, Atspi.StateType.SELECTED)]


app = wait_for("the program on the accessibility bus", application)

# Spoken names: no two buttons alike, none misspelt.
buttons = [n.get_name() for n in find("push button")]
for name in ("Save Configuration", "Browse", "Save", "Discover"):
    if name not in buttons:
        fail(f"no button named {name!r} among {buttons}")
if len(set(buttons)) != len(buttons):
    fail(f"two buttons share a name: {buttons}")

# The tab row says which tab is selected, and is named; the focus is on one
# object.
wait_for("the Setting tab selected", lambda: selected_tabs() == ["Setting"])
if [n.get_name() for n in find("page tab list")] != ["Pages"]:
    fail(f"the tab row is not named Pages: {[n.get_name() for n in find('page tab list')]}")
back_to_window()
# Whenever the row takes the keyboard, the shown page's tab is what takes
# the focus last, so that it is what is spoken: from a box by Ctrl+Tab, and
# by Tab coming round from the last box.
keys("Tab")
wait_for("the focus in the path box", lambda: focused() == ["text 'Zentaro.ini Path:'"],
         seen=focused)
took_focus.clear()
keys("ctrl+Tab")  # About
wait_for("the About tab heard as focused after Ctrl+Tab from a box",
         lambda: took_focus and took_focus[-1] == "page tab 'About'", seen=lambda: took_focus)
keys("ctrl+shift+Tab")  # Setting again
wait_for("the Setting tab selected again", lambda: selected_tabs() == ["Setting"])
keys("shift+Tab")  # the last box of the page
took_focus.clear()
keys("Tab")  # round to the row
wait_for("the Setting tab heard as focused when Tab comes round to the row",
         lambda: took_focus and took_focus[-1] == "page tab 'Setting'", seen=lambda: took_focus)
keys("ctrl+Tab", "ctrl+Tab")  # About, then round to Message
wait_for("the Message tab selected", lambda: selected_tabs() == ["Message"])
wait_for("the focus on the Message tab alone",
         lambda: focused() == ["page tab 'Message'"], seen=focused)
keys("Tab")
wait_for("the focus in the template box alone, the tab still selected",
         lambda: focused() == ["text 'Welcome message'"] and selected_tabs() == ["Message"],
         seen=lambda: (focused(), selected_tabs()))

# A mistyped placeholder is named until it is mended.
box = one("text", "Welcome message")
wait_for("the typo named in the template box's description",
         lambda: "Not filled in by the sender: %usrname% (did you mean %username%?)."
         in box.get_description())
keys("ctrl+a")
type_text("Dear %username%")
wait_for("the description without the typo once mended",
         lambda: "Not filled in" not in box.get_description()
         and "%username%" in box.get_description())

# Discover finds "+@": the request is in words until Save Configuration.
keys("ctrl+Tab")
wait_for("the Setting tab selected again", lambda: selected_tabs() == ["Setting"])
password = one("password text", "User DB Login PWD:")
if password.get_description():
    fail(f"the password box asks before Discover: {password.get_description()!r}")
one("push button", "Discover").grab_focus()
wait_for("the focus on Discover", lambda: focused() == ["push button 'Discover'"],
         seen=focused)
keys("Return")
wait_for("the box asking for the password",
         lambda: any(n.get_name() == "Enter Login Password !" for n in everything(app)))
keys("Return")
back_to_window()
wait_for("the password request in words",
         lambda: "type it here" in password.get_description())
type_text("s3cret")
one("push button", "Save Configuration").grab_focus()
wait_for("the focus on Save Configuration",
         lambda: focused() == ["push button 'Save Configuration'"], seen=focused)
keys("Return")
# Zentaro runs another program's command: the question is heard whole, with
# both its buttons, and the keyboard is on Cancel.


def question():
    return [n for n in everything(app)
            if "Zentaro runs only one such command" in (n.get_name() or "")]


def roles_named(*names):
    return [f"{n.get_role_name()} {n.get_name()!r}" for n in everything(app)
            if n.get_name() in names]


wait_for("the question before the billing hook is replaced", question,
         seen=lambda: [n.get_name() for n in everything(app)])
wait_for("the question's title and both its buttons",
         lambda: {"push button 'Replace'", "push button 'Cancel'"} <= set(roles_named(
             "Replace", "Cancel")) and any(r.endswith("'Welcora'") and not r.startswith(
                 "application") for r in roles_named("Welcora")),
         seen=lambda: roles_named("Welcora", "Replace", "Cancel"))
wait_for("the focus on Cancel", lambda: focused() == ["push button 'Cancel'"], seen=focused)
if "/opt/billing/hook $user" not in question()[0].get_name():
    fail(f"the question does not name the command Zentaro runs: {question()[0].get_name()!r}")
keys("Escape")
wait_for("the question gone after Escape", lambda: not question())
back_to_window()
wait_for("the password request still in words after Cancel",
         lambda: "type it here" in password.get_description())
one("push button", "Save Configuration").grab_focus()
wait_for("the focus on Save Configuration again",
         lambda: focused() == ["push button 'Save Configuration'"], seen=focused)
keys("Return")
wait_for("the question again", question)
keys("alt+r")
# A build tree has no sender beside the program: that warning comes first.
wait_for("the warning about the sender",
         lambda: any("will not find the sender" in (n.get_name() or "") for n in everything(app)))
keys("Return")
back_to_window()
wait_for("no password request once saved", lambda: password.get_description() == "" or None)
print("screen reader: names, tabs, focus, placeholder and password warnings as expected")
