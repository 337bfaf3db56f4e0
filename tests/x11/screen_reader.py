#!/usr/bin/python3
# The learner's road as a screen reader meets it: the program runs with accessibility on
# under the test's own accessibility bus, keys go in through X, and the AT-SPI tree and its
# events are what a reader would speak. Usage: screen_reader.py <program folder> <output>
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

app_dir, out = sys.argv[1], sys.argv[2]
events = []
failures = []
step_name = "setup"


def note(*a):
    print("[%s] %s" % (time.strftime("%H:%M:%S"), " ".join(str(x) for x in a)), flush=True)


def check(ok, what):
    note(("ok: " if ok else "FAIL: ") + step_name + ": " + what)
    if not ok:
        failures.append(step_name + ": " + what)


def on_event(e):
    try:
        src = e.source
        events.append((e.type, src.getRoleName(), src.name or "", e.detail1, str(e.any_data)))
    except Exception:  # the source may be gone already
        pass


def since(mark, kind):
    return [x for x in events[mark:] if x[0].startswith(kind)]


def walk(o, depth=0):
    yield o, depth
    try:
        n = o.childCount
    except Exception:
        return
    for i in range(n):
        c = o.getChildAtIndex(i)
        if c is not None:
            yield from walk(c, depth + 1)


def find(root, role=None, name=None, pred=None):
    for o, _ in walk(root):
        try:
            if role and o.getRoleName() != role:
                continue
            if name is not None and o.name != name:
                continue
            if pred and not pred(o):
                continue
            return o
        except Exception:
            continue
    return None


def showing(o):
    return o.getState().contains(pyatspi.STATE_SHOWING)


def xdo(*args):
    subprocess.run(["xdotool", *args], check=False, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def focus_window(title):
    quoted = re.sub(r"([][.*^$()+?{}|\\])", r"\\\1", title)
    xdo("search", "--onlyvisible", "--name", "^%s$" % quoted, "windowfocus", "--sync")


shots = [0]


def shot(name):
    """A picture of the screen at this step, for a look afterwards."""
    shots[0] += 1
    subprocess.run(["import", "-window", "root", os.path.join(out, "%02d-%s.png" % (shots[0], name))],
                   check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def keys(*k):
    xdo("key", "--delay", "60", *k)


def type_text(t):
    xdo("type", "--delay", "40", "--", t)


desktop = pyatspi.Registry.getDesktop(0)  # brings the accessibility bus up first
for kind in ("object:state-changed:focused", "object:state-changed:showing",
             "object:text-changed", "object:property-change:accessible-value",
             "object:value-changed", "object:property-change:accessible-name"):
    pyatspi.Registry.registerEventListener(on_event, kind)

env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
err = open(os.path.join(out, "stderr.log"), "w")
prog = subprocess.Popen(["./trivesta"], cwd=app_dir, env=env, stdout=err, stderr=err)


def app():
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name == "Тривеста":
            return a
    return None


def window(title):
    a = app()
    if a is None:
        return None
    for i in range(a.childCount):
        w = a.getChildAtIndex(i)
        if w is not None and w.name == title and showing(w):
            return w
    return None


def frames_inside(w):
    return [(o.name, d) for o, d in walk(w) if d > 0 and o.getRoleName() == "frame"]


def dump(w, name):
    with open(os.path.join(out, name + ".txt"), "w") as f:
        for o, d in walk(w):
            try:
                f.write("  " * d + "%s %r\n" % (o.getRoleName(), o.name))
            except Exception:
                pass


def road():
    """Each yield waits that many seconds while events come in; a wait for a condition
    yields (predicate, limit)."""
    global step_name
    step_name = "start window"
    yield (lambda: window("Интерактивное обучение"), 20)
    main = window("Интерактивное обучение")
    check(not frames_inside(main), "no panel inside the start window reads as a window")
    start = find(main, "push button", "Начать обучение")
    start.queryAction().doAction(0)

    step_name = "sign-in"
    yield (lambda: window("Авторизация"), 10)
    auth = window("Авторизация")
    yield 0.5
    focus_window("Авторизация")
    login = find(auth, name="Логин")
    pw = find(auth, name="Пароль", pred=lambda o: o.getRoleName() != "label")
    login.queryComponent().grabFocus()
    yield 0.3
    type_text("reader")
    keys("Tab")
    yield 0.3
    mark = len(events)
    type_text("secret77")
    yield 0.5
    check(pw.getRoleName() == "password text", "the password field is a password text")
    leaked = [x for x in events[mark:] if "secret" in x[4] or x[4] in list("secret77")]
    check(not leaked and not [x for x in since(mark, "object:text-changed") if x[2] == "Пароль"],
          "no typed character of the password reaches the reader")
    try:
        t = pw.queryText()
        shown = "text: " + t.getText(0, t.characterCount)
    except NotImplementedError:
        shown = ""
    check(shown == "" and "secret" not in (pw.name or ""),
          "the field gives the reader no text at all: %r" % shown)
    shot("sign-in")
    keys("Return")  # Enter in the field signs in

    step_name = "intro"
    yield (lambda: window("Movie"), 15)
    movie = window("Movie")
    yield 1
    controls = {o.name: o for o, _ in walk(movie) if o.getRoleName() in ("push button", "check box")}
    check(all(n in controls for n in ("Пауза", "Сначала", "Пропустить видео", "Субтитры")),
          "the strip's controls are read by name: %s" % sorted(controls))
    check(controls.get("Пропустить видео") is not None and
          controls["Пропустить видео"].description == "Клавиша Esc",
          "the skip names its key Esc")
    box = controls.get("Субтитры")
    check(box is not None and box.getState().contains(pyatspi.STATE_CHECKED),
          "the subtitles are on from the start, and the box says so")
    focus_window("Movie")
    for key, spoken in (("c", "Субтитры выключены"), ("c", "Субтитры включены"),
                        ("space", "Пауза"), ("space", "Воспроизведение")):
        mark = len(events)
        keys(key)
        yield 0.6
        said = [x[2] for x in since(mark, "object:state-changed:showing")
                if x[1] == "notification" and x[3] == 1]
        check(spoken in said, "%s is announced as %r: %s" % (key, spoken, said))
    shot("intro")
    keys("Escape")

    step_name = "textbook"
    title = "Тривеста [интерактивное обучение]"
    yield (lambda: window(title), 15)
    book = window(title)
    yield 1
    check(not frames_inside(book), "no panel inside the textbook reads as a window: %s"
          % frames_inside(book))
    tree = find(book, name="Содержание учебника")
    closed = find(tree, pred=lambda o: o.name.startswith("Глава 2") and "закрыта" in o.name)
    check(closed is not None, "a chapter not yet open says \"закрыта\"")
    focus_window(title)
    tree.queryComponent().grabFocus()
    yield 0.3
    mark = len(events)
    keys("Down")  # the first chapter's first page
    yield (lambda: [x for x in since(mark, "object:state-changed:showing")
                    if x[1] == "notification" and x[2].startswith("Страница: ")], 20)
    said = [x[2] for x in since(mark, "object:state-changed:showing") if x[1] == "notification" and x[3] == 1]
    check(bool(said), "the page is announced when it loads: %s" % said)
    yield 1
    doc = find(book, "document web")
    check(doc is not None, "the page's document is in the tree")
    if doc is not None:
        dump(doc, "page")
        heads = [o.name or o.queryText().getText(0, -1) for o, _ in walk(doc)
                 if o.getRoleName() == "heading"]
        links = [o for o, _ in walk(doc) if o.getRoleName() == "link"]
        check(bool(heads) and bool(links), "headings %s and %d links reachable" %
              (heads[:3], len(links)))
    viewer = find(book, name=said[0][len("Страница: "):] if said else "?",
                  pred=lambda o: o.getRoleName() != "notification")
    check(viewer is not None, "the viewer is named by the page's title")
    mark = len(events)
    keys("Tab")  # from the tree into the page, past a button beside the tree if there is one
    yield 1
    focused = [x[:3] for x in since(mark, "object:state-changed:focused") if x[3] == 1]
    beside = bool(focused) and focused[-1][1] == "push button"
    if beside:
        keys("Tab")
        yield 1
        focused = [x[:3] for x in since(mark, "object:state-changed:focused") if x[3] == 1]
    check(bool(focused) and focused[-1][1] in ("document web", "link", "heading", "paragraph"),
          "Tab from the tree goes into the page: %s" % focused[-1:])
    mark = len(events)
    keys(*(["shift+Tab"] * (2 if beside else 1)))  # and back
    yield 1
    focused = [x[:3] for x in since(mark, "object:state-changed:focused") if x[3] == 1]
    check(bool(focused) and (focused[-1][1] == "tree item" or
                             focused[-1][2] == "Содержание учебника"),
          "Shift+Tab goes back to the tree: %s" % focused[-1:])

    step_name = "chapter test"
    node = find(tree, pred=lambda o: o.name == "Тест по главе 1")
    for _ in range(12):
        cur = find(tree, pred=lambda o: o.getState().contains(pyatspi.STATE_SELECTED))
        if cur is not None and cur.name == "Тест по главе 1":
            break
        keys("Down")
        yield 0.4
    check(node is not None, "the chapter's test is in the tree")
    yield (lambda: find(book, "push button", "Начать тестирование", showing), 10)
    # The test's page (its chapter summary) stands above the start panel: Tab goes through
    # whatever comes first until the start button has the focus.
    mark = len(events)
    for _ in range(8):
        keys("Tab")
        yield 0.4
        focused = [x[2] for x in since(mark, "object:state-changed:focused") if x[3] == 1]
        if focused[-1:] == ["Начать тестирование"]:
            break
    check(focused[-1:] == ["Начать тестирование"], "Tab reaches the start button: %s" % focused)
    mark = len(events)
    keys("Return")
    yield (lambda: [x for x in since(mark, "object:state-changed:focused")
                    if x[2].startswith("Вопрос 1 из") and x[3] == 1], 10)
    focused = [x[2] for x in since(mark, "object:state-changed:focused") if x[3] == 1]
    check(focused[-1:] == ["Вопрос 1 из 10"] and focused.count("Вопрос 1 из 10") == 1 and
          "Командный тренажёр" not in focused, "the focus goes to the question: %s" % focused)
    check(not [x for x in since(mark, "object:state-changed:focused")
               if x[3] == 1 and x[1] in ("table cell", "table")],
          "the question list sends no focus while it has none")
    question = find(book, "text", "Вопрос 1 из 10")
    mark = len(events)
    keys("Next")
    yield (lambda: [x for x in since(mark, "object:state-changed:showing")
                    if x[1] == "notification" and x[3] == 1], 5)
    renamed = [x[2] for x in since(mark, "object:property-change:accessible-name")
               if x[1] == "text"]
    said = [x[2] for x in since(mark, "object:state-changed:showing")
            if x[1] == "notification" and x[3] == 1]
    text = question.queryText().getText(0, -1)
    check("Вопрос 2 из 10" in renamed and said == ["Вопрос 2 из 10. " + text] and text,
          "Page Down names the next question and reads it: %s, %s" % (renamed, said))
    mark = len(events)
    keys("b")
    yield 0.5
    said = [x[2] for x in since(mark, "object:state-changed:showing")
            if x[1] == "notification" and x[3] == 1]
    check(find(book, name="Ответ B, выбран") is not None and said == ["Выбран ответ B"],
          "the chosen answer says so: %s" % said)
    shot("test")
    finish = find(book, "push button", "Завершить тестирование")
    finish.queryAction().doAction(0)
    yield (lambda: window("Информация"), 10)
    box = window("Информация")
    texts = [o.name for o, _ in walk(box) if o.getRoleName() == "label"]
    check(any(re.search(r"Верно \d+ из 10", t or "") for t in texts),
          "the result box says the count: %s" % texts)
    shot("result")
    focus_window("Информация")
    keys("Return")
    yield 1

    step_name = "review"
    focus_window(title)
    tree.queryComponent().grabFocus()
    yield 0.3
    keys("ctrl+r")
    yield (lambda: window("Разбор теста"), 10)
    rev = window("Разбор теста")
    focus_window("Разбор теста")
    view = find(rev, name="Разбор попытки")
    view.queryComponent().grabFocus()
    yield 0.3
    keys("ctrl+Home", "Down")
    yield 0.3
    t = view.queryText()
    line = t.getTextAtOffset(t.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)[0]
    check(t.caretOffset > 0 and bool(line.strip()),
          "Down moves the review's caret to the next line: %r" % line)
    keys("Tab")  # to the first link
    yield 0.3
    picked = t.getText(*t.getSelection(0)) if t.getNSelections() else ""
    check(picked.startswith("Перечитать: "), "Tab stops at a link: %r" % picked)
    mark = len(events)
    keys("Return")
    yield (lambda: [x for x in since(mark, "object:state-changed:showing")
                    if x[1] == "notification" and x[3] == 1], 10)
    said = [x[2] for x in since(mark, "object:state-changed:showing")
            if x[1] == "notification" and x[3] == 1]
    check(said == ["Страница: Что такое Linux?"],
          "the page of the link is announced: %s" % said)
    yield 1
    doc = find(book, "document web", "Что такое Linux?")
    if doc is not None:
        dump(doc, "page11")
    pictures = [o.name for o, _ in walk(doc)] if doc is not None else []
    check(any(n.startswith("Уровни системы") for n in pictures),
          "a picture is read by its alt text")
    texts = []
    for o, _ in walk(doc) if doc is not None else []:
        try:
            texts.append(o.queryText().getText(0, -1))
        except Exception:
            pass
    check(any("/dev/sda" in (t or "") for t in texts + pictures),
          "code in the page is reachable as text")
    shot("review")

    step_name = "history"
    focus_window(title)
    tree.queryComponent().grabFocus()
    yield 0.3
    keys("ctrl+h")
    yield (lambda: window("Мои результаты"), 10)
    hist = window("Мои результаты")
    tab = find(hist, "page tab", "Таблица")
    check(tab is not None, "the charts have a tab \"Таблица\"")
    if tab is not None:
        tab.queryAction().doAction(0)  # the reader's press on the tab
        yield 0.5
        table = find(hist, "table", "Точки графиков", showing)
        check(table is not None and table.queryTable().nRows >= 1,
              "the chart's points are a table to read")
    shot("history")
    focus_window("Мои результаты")
    keys("Escape")
    yield 0.5

    step_name = "trainer"
    find(book, "push button", "Командный тренажёр").queryAction().doAction(0)
    yield (lambda: window("# Командный тренажер"), 10)
    tr = window("# Командный тренажер")
    focus_window("# Командный тренажер")
    go = find(tr, "push button", "Старт!")
    go.queryComponent().grabFocus()
    yield 0.3
    mark = len(events)
    keys("Return")
    yield 1
    entry = find(tr, name="Команда")
    focused = [x for x in since(mark, "object:state-changed:focused") if x[3] == 1]
    check(bool(focused) and focused[-1][2] == "Команда" and
          entry.description.startswith("Задание: "),
          "the entry takes the focus with the task: %r" % entry.description)
    mark = len(events)
    keys("F2")
    yield 0.5
    said = [x[2] for x in since(mark, "object:state-changed:showing") if x[1] == "notification" and x[3] == 1]
    check(any("Осталось" in s and "Верно: 0" in s for s in said), "F2 reads the state: %s" % said)
    mark = len(events)
    type_text("wrong")
    keys("Return")
    yield 0.5
    said = [x[2] for x in since(mark, "object:state-changed:showing") if x[1] == "notification" and x[3] == 1]
    check(any(s.startswith("Неверно. Правильно: ") and "Задание: " in s for s in said),
          "a wrong answer and the next task are announced: %s" % said)
    shot("trainer")
    clock = find(tr, name="Время до конца игры")
    v1 = clock.queryValue().currentValue
    yield 2.2
    v2 = clock.queryValue().currentValue
    changes = [x for x in events if x[2] == "Время до конца игры" and "value" in x[0]]
    check(clock.getRoleName() == "progress bar" and v2 < v1 <= 30 and len(changes) >= 2,
          "the countdown is a value going down: %s then %s, %d events" % (v1, v2, len(changes)))
    yield (lambda: window("Тривеста"), 35)
    box = window("Тривеста")
    texts = [o.name for o, _ in walk(box) if o.getRoleName() == "label"]
    check(any("Ваши очки равны: -5" in (t or "") for t in texts), "the score is read from its box: %s" % texts)
    focus_window("Тривеста")
    keys("Return")
    yield 0.5


def run():
    loop = GLib.MainLoop()
    gen = road()
    deadline = [0.0, None]

    def tick():
        global step_name
        try:
            if deadline[1] is not None:
                pred, limit = deadline[1]
                try:
                    ok = pred()
                except Exception:
                    ok = False
                if not ok and time.time() < deadline[0]:
                    return True
                if not ok:
                    shot("waited")
                    check(False, "waited %s s in vain" % limit)
                    loop.quit()
                    return False
                deadline[1] = None
            w = next(gen)
            if isinstance(w, tuple):
                deadline[0], deadline[1] = time.time() + w[1], w
                GLib.timeout_add(100, tick)
            else:
                GLib.timeout_add(int(w * 1000), tick)
        except StopIteration:
            loop.quit()
        except Exception as x:
            check(False, "error %r" % x)
            loop.quit()
        return False

    GLib.timeout_add(500, tick)
    loop.run()


try:
    run()
finally:
    prog.terminate()
    try:
        prog.wait(5)
    except subprocess.TimeoutExpired:
        prog.kill()
    with open(os.path.join(out, "events.txt"), "w") as f:
        for x in events:
            f.write("%s\n" % (x,))
if failures:
    print("FAILED:\n  " + "\n  ".join(failures))
    sys.exit(1)
print("PASS")
