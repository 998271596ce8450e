import pytest

from vendrel.core import GUI, gui_instance


def test_mbox_shows_the_message_with_one_button(maya_scripts):
    cmds = maya_scripts[0]
    cmds.answer("confirmDialog", "确定")
    assert GUI.mbox("场景未保存") is None
    assert cmds.calls == [("confirmDialog", (), {
        "title": "提示", "message": "场景未保存    ", "button": ["确定"],
        "cancelButton": "确定", "icon": "information"})]


@pytest.mark.parametrize("answer, expected", [("确定", True), ("取消", False), ("dismiss", None), (None, None)])
def test_qbox(maya_scripts, answer, expected):
    cmds = maya_scripts[0]
    cmds.answer("confirmDialog", answer)
    assert gui_instance.qbox("继续?") is expected
    assert cmds.calls == [("confirmDialog", (), {
        "title": "提示", "message": "继续?", "button": ["确定", "取消"],
        "defaultButton": "确定", "cancelButton": "取消", "dismissString": "取消"})]


def test_close_window_of_a_missing_window_only_asks(maya_scripts):
    cmds = maya_scripts[0]
    cmds.answer("window", False)
    GUI.close_window("vendrelWindow")
    assert cmds.calls == [("window", ("vendrelWindow",), {"query": True, "exists": True})]


def test_close_window_deletes_and_prints_its_failure(maya_scripts, capsys):
    cmds = maya_scripts[0]
    cmds.answer("window", True)
    cmds.answer("deleteUI", None)
    GUI.close_window("vendrelWindow")
    assert cmds.commands() == ["window", "deleteUI"]
    assert cmds.calls[1] == ("deleteUI", ("vendrelWindow",), {})
    cmds.answer("deleteUI", RuntimeError("cannot delete"))
    assert GUI.close_window("vendrelWindow") is None
    assert capsys.readouterr().out == "cannot delete\n"
