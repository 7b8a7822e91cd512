"""Reads the window of the program named by the first argument through AT-SPI: every control has
the role and name a screen reader needs, and a radio button can be pressed through the bus."""
import os
import subprocess
import sys
import time

import pyatspi

# The controls of the main window in the order of the accessible tree, as (role, name); the
# second tab's controls follow the first's, the window's own controls come last.
EXPECTED = [
    ("label", "Debug"),
    ("push button", "Tree View"),
    ("label", "Search For"),
    ("text", "Search For"),
    ("label", "Search In"),
    ("text", "Search In"),
    ("push button", "Browse"),
    ("combo box", "Search In"),
    ("text", "Search In"),
    ("push button", "Clear"),
    ("label", "Results"),
    ("label", ""),
    ("text", "Results"),
    ("check box", "Perform a Case Sensitive Search"),
    ("check box", "Display Line Numbers"),
    ("panel", "Display File Names"),
    ("radio button", "As They are Searched"),
    ("radio button", "Only When a Match is Found"),
    ("radio button", "Only When a Match is Not Found"),
    ("radio button", "Never"),
    ("check box", "Display Matching Lines of Text"),
    ("check box", "Display Search Results on Form"),
    ("label", "Require at least"),
    ("text", "Require at least"),
    ("label", "match per line"),
    ("check box", "Match Whole Words Only"),
    ("check box", "Save Search Results to File"),
    ("push button", "Browse"),
    ("push button", "Generate File Name"),
    ("text", "Results File"),
    ("check box", "Append if the File Already Exists"),
    ("check box", "Open After Searching"),
    ("push button", "Association..."),
    ("push button", "Reset to Defaults"),
    ("page tab list", "Search"),
    ("page tab", "Search"),
    ("page tab", "Options"),
    ("progress bar", "Progress"),
    ("label", ""),
    ("push button", "Go"),
]
CONTROL_ROLES = {role for role, _ in EXPECTED}
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def walk(node, out, parent_role=""):
    role = node.getRoleName()
    # The tab strip's own scroll arrows are the toolkit's, not the window's.
    if role in CONTROL_ROLES and not (parent_role == "page tab list" and role != "page tab"):
        out.append(node)
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, out, role)


def window_of_program():
    desktop = pyatspi.Registry.getDesktop(0)
    for _ in range(150):
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "Tolva" and app.childCount:
                frame = app.getChildAtIndex(0)
                if frame is not None and frame.getRoleName() == "frame" and frame.name == "Tolva":
                    return frame
        time.sleep(0.1)
    return None


def press(node):
    action = node.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    check("press" in names, f"{node.name}: actions {names}")
    if "press" in names:
        action.doAction(names.index("press"))


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def wait_for(what, condition):
    for _ in range(50):
        if condition():
            return True
        time.sleep(0.1)
    check(False, what)
    return False


def actions(node):
    action = node.queryAction()
    return [action.getName(i).lower() for i in range(action.nActions)]


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def labels(frame):
    found = []
    walk(frame, found)
    return [c.name for c in found if c.getRoleName() == "label"]


# A search typed, run and read through the bus alone, as a screen reader's user does it: the
# texts set through the bus count as typed, the list keeps its heading for a name, and Go can be
# pressed only once it is shown.
def search_through_the_bus(frame, by_name):
    go = by_name[("push button", "Go")]
    check(actions(go) == [], f"the hidden Go offers {actions(go)}")
    with open("Notizen.txt", "w", encoding="utf-8", newline="") as f:
        f.write("Das ist größer.\r\nDas nicht.\r\n")
    name = os.path.abspath("Notizen.txt")
    target = by_name[("text", "Search For")]
    box = next(c for c in walk_all(frame) if c.getRoleName() == "text" and c.name == "Search In"
               and c.parent.getRoleName() != "combo box")
    check(target.queryComponent().grabFocus(), "Search For takes no focus")
    target.queryEditableText().setTextContents("größer")
    check(box.queryComponent().grabFocus(), "Search In takes no focus")
    box.queryEditableText().insertText(0, name, len(name.encode("utf-8")))
    # Leaving the box moves the name into the list.
    target.queryComponent().grabFocus()
    wait_for("the name did not reach the list",
             lambda: "1 file will be searched." in labels(frame))
    combo = by_name[("combo box", "Search In")]
    check(combo.name == "Search In", f"the list is called {combo.name!r}")
    check(text_of(target) == "größer", f"Search For holds {text_of(target)!r}")
    if not wait_for("Go offers no press", lambda: "press" in actions(go)):
        return
    press(go)
    results = by_name[("text", "Results")]
    wait_for("no results", lambda: text_of(results) != "")
    check(text_of(results) == name + "\nDas ist größer.\n", f"the results read {text_of(results)!r}")
    check("1 match found" in labels(frame), f"the labels read {labels(frame)}")


def walk_all(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk_all(child)


def main():
    # The registry runs before the program starts, so the program finds the bus at once.
    pyatspi.Registry.getDesktop(0)
    program = subprocess.Popen([sys.argv[1]])
    try:
        frame = window_of_program()
        if frame is None:
            print("FAILED: the window did not appear on the accessibility bus", file=sys.stderr)
            return 1
        controls = []
        walk(frame, controls)
        seen = [(c.getRoleName(), c.name) for c in controls]
        check(seen == EXPECTED, "the controls read as:\n  " + "\n  ".join(map(repr, seen)))

        by_name = {(c.getRoleName(), c.name): c for c in controls}
        combo = by_name.get(("combo box", "Search In"))
        check(combo is not None and combo.description == "Files to be grepped",
              f"the list's description: {combo.description if combo else None!r}")
        for node in controls:
            if node.getState().contains(pyatspi.STATE_FOCUSABLE) and node.getRoleName() != "label":
                check(node.name != "", f"a focusable {node.getRoleName()} has no name")

        search_through_the_bus(frame, by_name)

        # Pressing an option button through the bus selects it and clears the one selected, once
        # its tab is shown.
        press(by_name[("page tab", "Options")])
        match = by_name[("radio button", "Only When a Match is Found")]
        never = by_name[("radio button", "Never")]
        check(checked(match) and not checked(never), "at start-up Only When a Match is Found is selected")
        press(never)
        for _ in range(50):
            if checked(never):
                break
            time.sleep(0.1)
        check(checked(never) and not checked(match),
              f"after pressing Never: Never {checked(never)}, Only When... {checked(match)}")
    finally:
        program.terminate()
        program.wait(timeout=10)
    for f in failures:
        print("FAILED: " + f, file=sys.stderr)
    return 1 if failures else 0


sys.exit(main())
