"""The USD render reader and its search for a Karma settings node."""
import pytest

import hou
from houdini import Macro
from houdini import OutputNode as on


def _chain(*type_names):
    """/stage/n1 <- /stage/n2 <- ... wired through first inputs; returns the nodes
    nearest first. The USD render node /out/usd1 takes the first of them."""
    nodes = []
    upstream = []
    for index in reversed(range(len(type_names))):
        node = hou.make_node("/stage/n%d" % (index + 1), type_names[index], inputs=upstream)
        upstream = [node]
        nodes.insert(0, node)
    return nodes


def _usd(inputs=(), parms=None):
    return hou.make_node("/out/usd1", "usdrender_rop", parms=parms or {}, inputs=inputs)


def test_no_inputs_prints_and_uses_defaults(capsys):
    _usd()
    reader = on.UsdrenderOutputNode("/out/usd1")
    assert capsys.readouterr().out == "render_node_path: /out/usd1\n"
    assert reader.setting_node is None
    assert list(reader.get_render_size().items()) == [
        ("rend_width", 1920), ("rend_height", 1080), ("render_camera", ""),
        ("override_camera_res", 1)]
    assert reader.get_engine() == "CPU"
    assert reader.get_output_enabled() == 1
    assert reader.get_format() is None


@pytest.mark.parametrize("types,found", [
    (["karmarendersettings"], "/stage/n1"),
    (["null", "karmarendersettings"], "/stage/n2"),
    (["null", "karmarenderproperties", "karmarendersettings"], "/stage/n2"),
    (["null", "null", "null"], None),
    (["usdrender_rop", "karmarendersettings"], "/stage/n2"),
    (["karmarendersettings::2.0", "KarmaRenderSettings"], None),
])
def test_nearest_settings_node_on_first_inputs(types, found):
    nodes = _chain(*types)
    _usd(inputs=[nodes[0]])
    reader = on.UsdrenderOutputNode("/out/usd1")
    assert (reader.setting_node.path() if reader.setting_node else None) == found


def test_settings_node_on_second_input_is_not_found():
    settings = hou.make_node("/stage/settings", "karmarendersettings")
    plain = hou.make_node("/stage/plain", "null")
    _usd(inputs=[plain, settings])
    assert on.UsdrenderOutputNode("/out/usd1").setting_node is None


def test_search_ends_at_an_input_not_found_by_its_path():
    hidden = hou.make_node("/stage/hidden", "null", registered=False)
    _usd(inputs=[hidden])
    assert on.UsdrenderOutputNode("/out/usd1").setting_node is None
    assert hou.looked_up() == ["/out/usd1", "/stage/hidden"]


@pytest.mark.parametrize("back_to_render_node,walk", [
    (False, ["/stage/b", "/stage/a", "/stage/b"]),
    (True, ["/stage/b", "/stage/a", "/out/usd1"]),
])
def test_search_ends_on_a_cycle(back_to_render_node, walk):
    first = hou.make_node("/stage/a", "null")
    second = hou.make_node("/stage/b", "null", inputs=[first])
    usd = _usd(inputs=[second])
    first.input_nodes = [usd if back_to_render_node else second]
    assert on.UsdrenderOutputNode("/out/usd1").setting_node is None
    assert hou.looked_up()[1:] == walk


def test_missing_render_node_raises_after_printing(capsys):
    with pytest.raises(AttributeError):
        on.UsdrenderOutputNode("/out/none")
    assert capsys.readouterr().out == "render_node_path: /out/none\n"


@pytest.mark.parametrize("resx,resy,expected", [
    (2048, 858, (2048, 858)),
    (0, 720, (1920, 720)),
    (1280, 0, (1280, 1080)),
])
def test_size_from_settings_node(resx, resy, expected):
    settings = hou.make_node("/stage/settings", "karmarenderproperties", parms={
        "resolutionx": resx, "resolutiony": resy, "camera": "/cameras/cam1", "engine": "xpu"})
    _usd(inputs=[settings], parms={"resolutionx": 1, "resolutiony": 1, "camera": "x"})
    reader = on.UsdrenderOutputNode("/out/usd1")
    assert list(reader.get_render_size().items()) == [
        ("rend_width", expected[0]), ("rend_height", expected[1]),
        ("render_camera", "/cameras/cam1"), ("override_camera_res", 1)]
    assert hou.evaluated("/out/usd1") == []
    assert reader.get_engine() == "xpu"


def test_frames_like_the_base():
    _usd(parms={"f1": 1, "f2": 240, "f3": 1})
    assert on.UsdrenderOutputNode("/out/usd1").get_render_frames() == {
        "rend_frame": "1-240:1", "rend_frame_type": 1}


def test_output_from_own_parameter_first():
    settings = hou.make_node("/stage/settings", "karmarendersettings",
                             parms={"picture": "C:/s/settings.exr"})
    _usd(inputs=[settings], parms={"outputimage": "C:/render/usd.0001.exr"})
    reader = on.UsdrenderOutputNode("/out/usd1")
    assert reader.get_output_path() == {"output_path_file": "C:/render/usd.0001.exr",
                                        "output_path_dir": "C:/render"}
    assert hou.evaluated("/stage/settings") == []


@pytest.mark.parametrize("own", [{"outputimage": ""}, {}])
def test_output_from_settings_node_when_own_is_empty(own):
    settings = hou.make_node("/stage/settings", "karmarendersettings",
                             parms={"picture": ""})
    _usd(inputs=[settings], parms=own)
    assert on.UsdrenderOutputNode("/out/usd1").get_output_path() == {
        "output_path_file": "", "output_path_dir": ""}
    settings.parms["picture"] = "C:/s/$OS/img.exr"
    settings.raw["picture"] = "C:/s/$OS/img.exr"
    assert on.UsdrenderOutputNode("/out/usd1").get_output_path() == {
        "output_path_file": "C:/s/$OS/img.exr", "output_path_dir": "C:/s"}


@pytest.mark.parametrize("hproject,file,folder", [
    ("D:/proj/shot.hip", "D:/proj/render/$HIPNAME.$OS.$F4.exr", "D:/proj/render"),
    ("", "/render/$HIPNAME.$OS.$F4.exr", "/render"),
])
def test_output_from_project_path_without_settings(hproject, file, folder):
    Macro.HPROJECT_PATH = hproject
    _usd(parms={"outputimage": ""})
    assert on.UsdrenderOutputNode("/out/usd1").get_output_path() == {
        "output_path_file": file, "output_path_dir": folder}


def test_output_from_windows_project_path(windows_paths):
    Macro.HPROJECT_PATH = "D:\\proj\\shot.hip"
    _usd()
    assert on.UsdrenderOutputNode("/out/usd1").get_output_path() == {
        "output_path_file": "D:\\proj/render/$HIPNAME.$OS.$F4.exr",
        "output_path_dir": "D:\\proj/render"}


def test_denoise_output_from_windows_project_path(windows_paths):
    Macro.HPROJECT_PATH = "D:\\proj\\shot.hip"
    assert on.RendermanDenoiseOutputNode("/out/none").get_output_path() == {
        "output_path_file": "D:\\proj/$HIPNAME.$OS.$F4.exr",
        "output_path_dir": "D:\\proj"}
