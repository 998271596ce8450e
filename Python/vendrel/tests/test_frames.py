import time

import pytest

from vendrel.maya_scene import MayaScene


@pytest.mark.parametrize("text, expected", [
    ("1-100", (1, 100)),
    ("1-10,55", (2, 11)),
    ("1-100:2", (3, 50)),
    ("1-10:3", (3, 3)),
    ("1-100:3", (3, 33)),
    ("1-10,20-30", (2, 21)),
    ("1-5,3-8", (2, 8)),
    ("3,3,3", (2, 1)),
    ("5", (2, 1)),
    (" 7 ,+8", (2, 2)),
    ("-5--1", (1, 5)),
    ("10-1", (-1, 0)),
    ("10-1,5-4", (-1, 0)),
    ("10-1,3", (2, 1)),
    ("1-100\n", (1, 100)),
    ("", (-1, 0)),
    ("abc", (-1, 0)),
    ("1-10,x", (-1, 0)),
    ("1-10,", (-1, 0)),
    ("1-10:2,5", (3, 5)),
    ("1-10:20", (-1, 0)),
    ("1-10:3abc", (3, 3)),
    ("1-4,2-3,10-12,11", (2, 7)),
])
def test_frames_type(text, expected):
    assert MayaScene.get_frames_type(text) == expected


def test_a_step_of_zero_raises():
    with pytest.raises(ZeroDivisionError):
        MayaScene.get_frames_type("1-100:0")


def test_a_huge_frame_list_is_counted_without_listing_its_frames():
    started = time.monotonic()
    assert MayaScene.get_frames_type("1-1000000000000,5,999999999999-1000000000005") == (2, 1000000000005)
    # Listing 10^12 frames would take hours; counting takes microseconds. The
    # bound leaves room for a busy two-core machine and still tells the two apart.
    assert time.monotonic() - started < 30.0


def test_the_argument_is_positional_only():
    with pytest.raises(TypeError):
        MayaScene.get_frames_type(render_frames="1-2")
