"""Splitting an output parameter into the evaluated file and its folder."""
import pytest

import hou
from houdini import OutputNode as on

CASES = [
    # raw text, evaluated file, expected folder
    ("C:/proj/out.exr", "C:/proj/out.exr", "C:/proj"),
    ("$HIP/render/$OS/$F.exr", "C:/proj/render/rop1/7.exr", "C:/proj/render"),
    ("$HIP/$OS/out.$F.exr", "C:/proj/rop1/out.7.exr", "C:/proj"),
    ("$HIP/render/out.exr", "C:/proj/render/out.exr", "C:/proj/render"),
    ("$HIP/a/b/$OS/x.exr", "rop1/x.exr", ""),
    ("C:/render/$OS.$F4.exr", "C:/render/rop1.0007.exr", "C:/render"),
    ("$JOB/$HIPNAME/$OS/$F4.exr", "/mnt/job/shot/rop1/0007.exr", "/mnt/job"),
    ("C:\\proj\\$OS\\out.exr", "C:/proj/rop1/out.exr", "C:/proj/rop1"),
    ("", "", ""),
]


@pytest.mark.parametrize("raw,file,folder", CASES)
def test_folder_is_cut_before_first_variable_component(raw, file, folder):
    node = hou.make_node("/out/rop1", parms={"picture": file}, raw={"picture": raw})
    result = on.BaseOutputNode("/out/rop1").reset_output(node, "picture")
    assert list(result.items()) == [("output_path_file", file), ("output_path_dir", folder)]


def test_unreadable_parameter_gives_empty_texts():
    node = hou.make_node("/out/rop1", parms={"picture": hou.OperationFailed("cook error")})
    reader = on.BaseOutputNode("/out/rop1")
    empty = {"output_path_file": "", "output_path_dir": ""}
    assert reader.reset_output(node, "picture") == empty
    assert reader.reset_output(node, "missing") == empty
    assert reader.reset_output(None, "picture") == empty


def test_unreadable_raw_text_falls_back_to_parent_folder():
    node = hou.make_node("/out/rop1", parms={"picture": "C:/proj/render/rop1/out.exr"},
                         raw={"picture": hou.OperationFailed("not a string")})
    assert on.BaseOutputNode("/out/rop1").reset_output(node, "picture") == {
        "output_path_file": "C:/proj/render/rop1/out.exr",
        "output_path_dir": "C:/proj/render/rop1"}


@pytest.mark.parametrize("interrupt", [KeyboardInterrupt(), SystemExit(1)])
def test_interrupts_are_not_swallowed(interrupt):
    node = hou.make_node("/out/rop1", parms={"picture": interrupt})
    with pytest.raises(type(interrupt)):
        on.BaseOutputNode("/out/rop1").reset_output(node, "picture")


WINDOWS_CASES = [
    # raw text, evaluated file, expected folder under Windows path rules
    ("C:\\proj\\$OS\\out.exr", "C:\\proj\\rop1\\out.exr", "C:\\proj\\rop1"),
    ("C:out.exr", "C:out.exr", "C:"),
    ("D:/proj/out.exr", "D:/proj\\sub\\out.exr", "D:/proj\\sub"),
    ("$HIP/render/$OS/$F.exr", "C:\\proj/render/rop1/7.exr", "C:\\proj/render"),
]


@pytest.mark.parametrize("raw,file,folder", WINDOWS_CASES)
def test_windows_paths(windows_paths, raw, file, folder):
    node = hou.make_node("/out/rop1", parms={"picture": file}, raw={"picture": raw})
    assert on.BaseOutputNode("/out/rop1").reset_output(node, "picture") == {
        "output_path_file": file, "output_path_dir": folder}
