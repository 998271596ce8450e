"""The render-output readers: frames, size, output, switch, engine, format."""
import pytest

import hou
from houdini import OutputNode as on

ALL_READERS = [
    on.RsOutputNode, on.VrOutputNode, on.OcOutputNode, on.ArOutputNode,
    on.RendermanOutputNode, on.MantralOutputNode, on.KarmaOutputNode,
    on.UsdrenderOutputNode, on.RendermanDenoiseOutputNode, on.BaketextureOutputNode,
    on.HdprmanOutputNode, on.OpenglOutputNode,
]

FRAME_CASES = [
    # f1, f2, f3, rend_frame, rend_frame_type
    (1, 240, 1, "1-240:1", 1),
    (1, 240, 2, "1-240:2", 3),
    (1, 240, 0, "1-240:0", 3),
    (1, 240, -2, "1-240:-2", 3),
    (-10, 5, 1, "-10-5:1", 1),
    (1.9, 10.2, 1.0, "1-10:1", 1),
    (-2.5, 3.0, 1.5, "-2-3:1", 1),
    (50, 10, 1, "50-10:1", 1),
]


@pytest.mark.parametrize("cls", [on.BaseOutputNode] + ALL_READERS)
@pytest.mark.parametrize("f1,f2,f3,text,kind", FRAME_CASES)
def test_frames_of_every_reader(cls, f1, f2, f3, text, kind):
    hou.make_node("/out/rop1", parms={"f1": f1, "f2": f2, "f3": f3})
    frames = cls("/out/rop1").get_render_frames()
    assert list(frames.items()) == [("rend_frame", text), ("rend_frame_type", kind)]
    assert hou.evaluated("/out/rop1") == ["f1", "f2", "f3"]


def test_missing_node_constructs_but_fails_on_first_read():
    reader = on.RsOutputNode("/out/none")
    assert reader.render_node_path == "/out/none"
    assert reader.render_node is None
    with pytest.raises(AttributeError):
        reader.get_render_frames()
    with pytest.raises(AttributeError):
        reader.get_render_size()


def test_wrong_argument_counts_raise_type_error():
    hou.make_node("/out/rop1", parms={"f1": 1, "f2": 2, "f3": 1})
    with pytest.raises(TypeError):
        on.RsOutputNode()
    with pytest.raises(TypeError):
        on.RsOutputNode("/out/rop1", "extra")
    reader = on.RsOutputNode(render_node_path="/out/rop1")
    with pytest.raises(TypeError):
        reader.get_render_frames(1)
    with pytest.raises(TypeError):
        reader.reset_output(reader.render_node)
    assert reader.reset_output(output_node=None, output_parm="x") == {
        "output_path_file": "", "output_path_dir": ""}


# Readers whose size comes from the override or from the camera node:
# width, height, camera path and switch parameters.
CAMERA_READERS = [
    (on.RsOutputNode, ("RS_overrideRes1", "RS_overrideRes2", "RS_renderCamera", "RS_overrideCameraRes")),
    (on.VrOutputNode, ("res_overridex", "res_overridey", "render_camera", "override_camerares")),
    (on.OcOutputNode, ("HO_overrideRes1", "HO_overrideRes2", "HO_renderCamera", "HO_overrideCameraRes")),
    (on.ArOutputNode, ("res_overridex", "res_overridey", "camera", "override_camerares")),
    (on.RendermanOutputNode, ("res_overridex", "res_overridey", "camera", "override_camerares")),
    (on.MantralOutputNode, ("res_overridex", "res_overridey", "camera", "override_camerares")),
]


def _camera_reader_node(names, switch, camera="/obj/cam1"):
    width, height, cam, flag = names
    hou.make_node("/out/rop1", parms={width: 800, height: 600, cam: camera, flag: switch})


@pytest.mark.parametrize("cls,names", CAMERA_READERS)
def test_size_from_override_even_without_camera(cls, names):
    _camera_reader_node(names, 1, camera="/obj/nocam")
    size = cls("/out/rop1").get_render_size()
    assert list(size.items()) == [("rend_width", 800), ("rend_height", 600),
                                  ("render_camera", "/obj/nocam"), ("override_camera_res", 1)]
    assert hou.evaluated("/out/rop1") == list(names)
    assert hou.looked_up() == ["/out/rop1"]


@pytest.mark.parametrize("cls,names", CAMERA_READERS)
def test_size_from_camera_when_override_off(cls, names):
    _camera_reader_node(names, 0)
    hou.make_node("/obj/cam1", parms={"resx": 640, "resy": 480})
    size = cls("/out/rop1").get_render_size()
    assert list(size.items()) == [("rend_width", 640), ("rend_height", 480),
                                  ("render_camera", "/obj/cam1"), ("override_camera_res", 0)]
    assert hou.evaluated("/out/rop1") == list(names)
    assert hou.evaluated("/obj/cam1") == ["resx", "resy"]


@pytest.mark.parametrize("cls,names", CAMERA_READERS)
def test_size_without_override_or_camera_is_none(cls, names):
    _camera_reader_node(names, 0, camera="/obj/nocam")
    size = cls("/out/rop1").get_render_size()
    assert list(size.items()) == [("rend_width", None), ("rend_height", None),
                                  ("render_camera", "/obj/nocam"), ("override_camera_res", 0)]


FIXED_SIZE_READERS = [
    # class, parameters, expected width and height
    (on.KarmaOutputNode, {"res_overridex": 800, "res_overridey": 600}, (800, 600)),
    (on.BaketextureOutputNode, {"vm_uvunwrapresx": 2048, "vm_uvunwrapresy": 1024}, (2048, 1024)),
    (on.OpenglOutputNode, {"res1": 0, "res2": 540}, (0, 540)),
    (on.RendermanDenoiseOutputNode, {}, (1280, 720)),
    (on.HdprmanOutputNode, {}, (1280, 720)),
]


@pytest.mark.parametrize("cls,parms,expected", FIXED_SIZE_READERS)
def test_size_without_camera_lookup(cls, parms, expected):
    # Decoys: a switch and sizes these readers must not read.
    all_parms = dict(camera="/obj/nocam", override_camerares=0,
                     res_overridex=1, res_overridey=1, res1=1, res2=1)
    all_parms.update(parms)
    hou.make_node("/out/rop1", parms=all_parms)
    size = cls("/out/rop1").get_render_size()
    assert list(size.items()) == [("rend_width", expected[0]), ("rend_height", expected[1]),
                                  ("render_camera", "/obj/nocam"), ("override_camera_res", 1)]
    assert hou.evaluated("/out/rop1") == list(parms) + ["camera"]
    assert hou.looked_up() == ["/out/rop1"]


OUTPUT_PARAMETERS = [
    (on.RsOutputNode, "RS_outputFileNamePrefix"),
    (on.VrOutputNode, "SettingsOutput_img_file_path"),
    (on.OcOutputNode, "HO_img_fileName"),
    (on.ArOutputNode, "ar_picture"),
    (on.RendermanOutputNode, "ri_display"),
    (on.MantralOutputNode, "vm_picture"),
    (on.KarmaOutputNode, "picture"),
    (on.BaketextureOutputNode, "vm_uvoutputpicture1"),
    (on.HdprmanOutputNode, "picture"),
    (on.OpenglOutputNode, "picture"),
]


@pytest.mark.parametrize("cls,parm", OUTPUT_PARAMETERS)
def test_output_path_reads_the_readers_own_parameter(cls, parm):
    hou.make_node("/out/rop1", parms={parm: "C:/proj/render/rop1/img.0007.exr"},
                  raw={parm: "$HIP/render/$OS/img.$F4.exr"})
    assert cls("/out/rop1").get_output_path() == {
        "output_path_file": "C:/proj/render/rop1/img.0007.exr",
        "output_path_dir": "C:/proj/render"}
    assert hou.evaluated("/out/rop1") == [parm]


@pytest.mark.parametrize("cls,parm", OUTPUT_PARAMETERS)
def test_empty_or_missing_output_parameter_gives_empty_texts(cls, parm):
    hou.make_node("/out/rop1", parms={parm: ""})
    hou.make_node("/out/rop2")
    empty = {"output_path_file": "", "output_path_dir": ""}
    assert cls("/out/rop1").get_output_path() == empty
    assert cls("/out/rop2").get_output_path() == empty
    assert cls("/out/none").get_output_path() == empty


@pytest.mark.parametrize("cls,parm", [
    (on.RsOutputNode, "RS_outputEnable"),
    (on.VrOutputNode, "SettingsOutput_img_save"),
    (on.OcOutputNode, "HO_img_enable"),
])
@pytest.mark.parametrize("value", [0, 1])
def test_output_switch_read_from_node(cls, parm, value):
    hou.make_node("/out/rop1", parms={parm: value})
    assert cls("/out/rop1").get_output_enabled() == value
    assert hou.evaluated("/out/rop1") == [parm]


# Answers that read nothing succeed even when no node has the path.
CONSTANT_ANSWERS = [
    (on.RsOutputNode, "get_engine", "GPU"),
    (on.OcOutputNode, "get_engine", "GPU"),
    (on.VrOutputNode, "get_format", None),
    (on.RendermanOutputNode, "get_engine", "XPU"),
    (on.MantralOutputNode, "get_engine", "CPU"),
] + [(cls, "get_output_enabled", 1) for cls in (
    on.ArOutputNode, on.RendermanOutputNode, on.MantralOutputNode, on.KarmaOutputNode,
    on.RendermanDenoiseOutputNode, on.BaketextureOutputNode, on.HdprmanOutputNode,
    on.OpenglOutputNode)
] + [(cls, "get_format", None) for cls in (
    on.RendermanOutputNode, on.MantralOutputNode, on.KarmaOutputNode,
    on.RendermanDenoiseOutputNode, on.BaketextureOutputNode, on.HdprmanOutputNode,
    on.OpenglOutputNode)
] + [(cls, "get_engine", "CPU") for cls in (
    on.RendermanDenoiseOutputNode, on.BaketextureOutputNode, on.HdprmanOutputNode,
    on.OpenglOutputNode)
]


@pytest.mark.parametrize("cls,method,expected", CONSTANT_ANSWERS)
def test_constant_answers_need_no_node(cls, method, expected):
    answer = getattr(cls("/out/none"), method)()
    assert answer == expected
    assert type(answer) is type(expected)
    assert hou.evaluated("/out/none") == []


MENUS = [
    # class, method, parameter, {index: answer}
    (on.RsOutputNode, "get_format", "RS_outputFileFormat",
     {0: ".exr", 1: ".tif", 2: ".jpg", 3: ".png", -1: ".png", 2.0: ".jpg"}),
    (on.OcOutputNode, "get_format", "HO_img_fileFormat",
     {0: ".png", 1: ".png", 2: ".exr", 3: ".exr"}),
    (on.VrOutputNode, "get_engine", "render_render_mode",
     {0: "CPU", 1: "CUDA", 2: "", 3: "RTX"}),
]


@pytest.mark.parametrize("cls,method,parm,answers", MENUS)
def test_menu_index_picks_list_element(cls, method, parm, answers):
    for index, expected in answers.items():
        hou.reset()
        hou.make_node("/out/rop1", parms={parm: index})
        assert getattr(cls("/out/rop1"), method)() == expected
        assert hou.evaluated("/out/rop1") == [parm]
    hou.make_node("/out/rop1", parms={parm: 4})
    with pytest.raises(IndexError):
        getattr(cls("/out/rop1"), method)()


@pytest.mark.parametrize("cls,parm,value", [
    (on.ArOutputNode, "ar_render_device", "GPU"),
    (on.ArOutputNode, "ar_render_device", 1),
    (on.KarmaOutputNode, "engine", "xpu"),
])
def test_engine_parameter_passed_on_unchanged(cls, parm, value):
    hou.make_node("/out/rop1", parms={parm: value})
    assert cls("/out/rop1").get_engine() == value
    assert hou.evaluated("/out/rop1") == [parm]


def test_arnold_format_is_dot_and_parameter():
    hou.make_node("/out/a", parms={"ar_picture_format": "exr"})
    hou.make_node("/out/b", parms={"ar_picture_format": "deepexr"})
    hou.make_node("/out/c", parms={"ar_picture_format": 3})
    assert on.ArOutputNode("/out/a").get_format() == ".exr"
    assert on.ArOutputNode("/out/b").get_format() == ".deepexr"
    with pytest.raises(TypeError):
        on.ArOutputNode("/out/c").get_format()
    with pytest.raises(hou.OperationFailed):
        on.ArOutputNode("/out/a").get_engine()


@pytest.mark.parametrize("hproject,file,folder", [
    ("D:/proj/shot.hip", "D:/proj/$HIPNAME.$OS.$F4.exr", "D:/proj"),
    ("D:/proj/", "D:/proj/$HIPNAME.$OS.$F4.exr", "D:/proj"),
    ("", "/$HIPNAME.$OS.$F4.exr", "/"),
])
def test_denoise_output_follows_project_path(hproject, file, folder):
    from houdini import Macro
    Macro.HPROJECT_PATH = hproject
    reader = on.RendermanDenoiseOutputNode("/out/none")
    assert reader.get_output_path() == {"output_path_file": file, "output_path_dir": folder}
    with pytest.raises(AttributeError):
        reader.get_render_size()


def test_denoise_output_without_project_path_raises(monkeypatch):
    from houdini import Macro
    monkeypatch.delattr(Macro, "HPROJECT_PATH")
    with pytest.raises(AttributeError):
        on.RendermanDenoiseOutputNode("/out/none").get_output_path()
