"""Records tips as (message, label, level) in `tips`; raises `fail` when set."""

tips = []
fail = None


def reset():
    global fail
    del tips[:]
    fail = None


def add_tip(message, label, level):
    if fail is not None:
        raise fail
    tips.append((message, label, level))
