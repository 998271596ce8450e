"""OutputNodeGlobal: the type table, update and the check's tips."""
import pytest

import hou
from houdini import Assets
from houdini import OutputNode as on

Record = on.OutputNodeGlobal

ROP_MAP = [
    ("Redshift_ROP", on.RsOutputNode), ("redshift", on.RsOutputNode),
    ("vray_renderer", on.VrOutputNode), ("Octane_ROP", on.OcOutputNode),
    ("arnold", on.ArOutputNode), ("ris", on.RendermanOutputNode),
    ("rib", on.RendermanOutputNode), ("ris::22", on.RendermanOutputNode),
    ("ris::3.0", on.RendermanOutputNode), ("ifd", on.MantralOutputNode),
    ("oct_mantra", on.MantralOutputNode), ("FX_mantra_", on.MantralOutputNode),
    ("karma", on.KarmaOutputNode), ("usdrender_rop", on.UsdrenderOutputNode),
    ("denoise::3.0", on.RendermanDenoiseOutputNode), ("hdprman", on.HdprmanOutputNode),
    ("baketexture::3.0", on.BaketextureOutputNode), ("opengl", on.OpenglOutputNode),
]

EMPTY = "渲染节点输出路径为空，下载结果可能出错"
FORMAT = "渲染结果输出文件格式不支持"
FOLDER = "渲染节点输出文件夹不存在，下载结果可能出错"
CAMERA = "渲染节点相机不存在"


def test_rop_map_holds_every_type_in_order():
    assert list(Record.rop_map.items()) == ROP_MAP
    assert Record("x", "/out/x").rop_map is Record.rop_map


@pytest.mark.parametrize("type_name", [
    "arnold::2.0", "ris::23", "REDSHIFT", "Opengl", "geometry", "filecache", "", "karma "])
def test_unlisted_type_falls_back_to_base_and_fails_at_size(type_name):
    hou.make_node("/out/rop1", parms={"f1": 1, "f2": 10, "f3": 1})
    record = Record(type_name, "/out/rop1")
    with pytest.raises(AttributeError):
        record.update()
    assert type(record.output_node) is on.BaseOutputNode
    assert record.render_frames == {"rend_frame": "1-10:1", "rend_frame_type": 1}
    assert record.render_size is None
    assert record.output_path == ""


def test_fresh_record():
    record = Record(rop_type="opengl", render_node_path="/out/gl")
    assert list(vars(record).items()) == [
        ("rop_type", "opengl"), ("render_node_path", "/out/gl"), ("output_node", None),
        ("render_frames", None), ("render_size", None), ("output_enabled", 1),
        ("output_path", ""), ("engine", "CPU"), ("file_format", None)]
    assert hou.reads == []
    with pytest.raises(TypeError):
        Record("opengl")
    with pytest.raises(TypeError):
        Record("opengl", "/out/gl", 1)
    with pytest.raises(TypeError):
        record.update(1)


def test_check_before_update_raises_type_error():
    with pytest.raises(TypeError):
        Record("opengl", "/out/gl").check()


@pytest.mark.parametrize("type_name,cls", ROP_MAP)
def test_update_uses_the_mapped_reader(type_name, cls):
    hou.make_node("/out/bare")
    record = Record(type_name, "/out/bare")
    with pytest.raises(hou.OperationFailed):
        record.update()  # a node without parameters: the reader is made, then fails
    assert type(record.output_node) is cls


def test_update_stores_reader_results_in_order(tmp_path):
    hou.make_node("/out/rs1", "Redshift_ROP", parms={
        "f1": 1, "f2": 24, "f3": 2,
        "RS_overrideRes1": 800, "RS_overrideRes2": 600, "RS_renderCamera": "/obj/cam",
        "RS_overrideCameraRes": 1, "RS_outputEnable": 0,
        "RS_outputFileNamePrefix": "C:/r/rs1/a.exr", "RS_outputFileFormat": 0,
    }, raw={"RS_outputFileNamePrefix": "C:/r/$OS/a.exr"})
    record = Record("Redshift_ROP", "/out/rs1")
    record.update()
    assert type(record.output_node) is on.RsOutputNode
    assert record.render_frames == {"rend_frame": "1-24:2", "rend_frame_type": 3}
    assert record.render_size == {"rend_width": 800, "rend_height": 600,
                                  "render_camera": "/obj/cam", "override_camera_res": 1}
    assert record.output_enabled == 0
    assert record.output_path == {"output_path_file": "C:/r/rs1/a.exr", "output_path_dir": "C:/r"}
    assert record.engine == "GPU"
    assert record.file_format == ".exr"
    assert hou.evaluated("/out/rs1") == [
        "f1", "f2", "f3", "RS_overrideRes1", "RS_overrideRes2", "RS_renderCamera",
        "RS_overrideCameraRes", "RS_outputEnable", "RS_outputFileNamePrefix",
        "RS_outputFileFormat"]


def _checked(tmp_path, file, folder=None, file_format=None, width=1920, camera="/obj/cam",
             node_path="/out/rop1"):
    """A record as update leaves it, checked; folder None means the file's
    own folder under tmp_path."""
    record = Record("opengl", node_path)
    record.render_size = {"rend_width": width, "rend_height": 1080,
                          "render_camera": camera, "override_camera_res": 1}
    if file and folder is None:
        folder = str(tmp_path)
    record.output_path = {"output_path_file": file, "output_path_dir": folder or ""}
    record.file_format = file_format
    return record, record.check()


@pytest.mark.parametrize("name,file_format,expected_format,bad", [
    ("beauty.0001.exr", None, "$HIPNAME.$OS.$F4.exr", False),
    ("img.0001.pic", None, "$HIPNAME.$OS.$F4.pic", False),
    ("img.0001.jpeg", "", "$HIPNAME.$OS.$F4.jpeg", False),
    ("beauty.0001.EXR", None, None, True),
    ("beauty", None, None, True),
    ("beauty.0001.jpe", None, None, True),
    (".exr", None, None, True),
    ("beauty.0001.jpe", ".deepexr", "$HIPNAME.$OS.$F4.deepexr", False),
    ("beauty.0001.png", ".exr", "$HIPNAME.$OS.$F4.exr", False),
])
def test_format_from_reader_or_file_name(tmp_path, name, file_format, expected_format, bad):
    file = str(tmp_path / name)
    record, result = _checked(tmp_path, file, file_format=file_format)
    assert record.file_format == expected_format
    assert result is bad
    expected_tips = [(FORMAT, "'/out/rop1':'%s'" % file, "warning")] if bad else []
    assert Assets.tips == expected_tips


def test_every_accepted_suffix(tmp_path):
    for suffix in (".png", ".jpg", ".jpeg", ".tga", ".tif", ".tiff", ".exr", ".bmp", ".iff",
                   ".psd", ".pict", ".rla", ".psb", ".hdr", ".ies", ".pic", ".rat"):
        record, result = _checked(tmp_path, str(tmp_path / ("a.0001" + suffix)))
        assert (record.file_format, result) == ("$HIPNAME.$OS.$F4" + suffix, False)
    assert Assets.tips == []


def test_empty_output_with_reader_format(tmp_path):
    record, result = _checked(tmp_path, "", file_format=".exr")
    assert Assets.tips == [(EMPTY, "/out/rop1", "warning")]
    assert record.file_format == "$HIPNAME.$OS.$F4.exr"
    assert result is False


def test_missing_folder_is_reported_without_changing_result(tmp_path):
    missing = str(tmp_path / "no" / "such")
    _, result = _checked(tmp_path, missing + "/a.0001.exr", folder=missing)
    assert Assets.tips == [(FOLDER, "'/out/rop1':'%s'" % missing, "warning")]
    assert result is False
    _, result = _checked(tmp_path, str(tmp_path / "a.exr"), folder="")
    assert Assets.tips[-1] == (FOLDER, "'/out/rop1':''", "warning")


def test_existing_file_counts_as_folder(tmp_path):
    existing = tmp_path / "a.exr"
    existing.write_text("")
    _checked(tmp_path, str(existing), folder=str(existing))
    assert Assets.tips == []


@pytest.mark.parametrize("width", [None, 0])
def test_missing_camera(tmp_path, width):
    record, result = _checked(tmp_path, str(tmp_path / "a.exr"), width=width, camera="/obj/nocam")
    assert Assets.tips == [(CAMERA, "'/out/rop1':'/obj/nocam'", "warning")]
    assert result is True


def test_empty_output_and_no_camera(tmp_path):
    _, result = _checked(tmp_path, "", width=None, camera="")
    assert Assets.tips == [(EMPTY, "/out/rop1", "warning"), (CAMERA, "'/out/rop1':''", "warning")]
    assert result is True


def test_three_tips_in_order(tmp_path):
    missing = str(tmp_path / "missing")
    _, result = _checked(tmp_path, missing + "/a.0001.jpe", folder=missing, width=None)
    assert Assets.tips == [
        (FORMAT, "'/out/rop1':'%s/a.0001.jpe'" % missing, "warning"),
        (FOLDER, "'/out/rop1':'%s'" % missing, "warning"),
        (CAMERA, "'/out/rop1':'/obj/cam'", "warning")]
    assert result is True


def test_failing_tip_ends_check_and_keeps_earlier_tips(monkeypatch):
    record = Record("opengl", "/out/rop1")
    record.render_size = {"rend_width": None, "render_camera": "/c"}
    record.output_path = {"output_path_file": "", "output_path_dir": ""}
    record_tip = Assets.add_tip

    def fail_after_first(message, label, level):
        record_tip(message, label, level)
        Assets.fail = RuntimeError("tip store broken")
    monkeypatch.setattr(Assets, "add_tip", fail_after_first)
    with pytest.raises(RuntimeError):
        record.check()  # the camera tip fails
    assert Assets.tips == [(EMPTY, "/out/rop1", "warning")]


def test_opengl_node_end_to_end(tmp_path):
    out = tmp_path / "render"
    out.mkdir()
    hou.make_node("/out/gl1", "opengl", parms={
        "f1": 1001, "f2": 1100, "f3": 1, "res1": 1920, "res2": 1080, "camera": "/obj/cam1",
        "picture": str(out / "gl1.1001.png")},
        raw={"picture": str(tmp_path) + "/render/$OS.$F4.png"})
    record = Record("opengl", "/out/gl1")
    record.update()
    assert record.check() is False
    assert Assets.tips == []
    assert record.output_path == {"output_path_file": str(out / "gl1.1001.png"),
                                  "output_path_dir": str(out)}
    assert record.file_format == "$HIPNAME.$OS.$F4.png"
    assert record.render_frames == {"rend_frame": "1001-1100:1", "rend_frame_type": 1}


def test_windows_suffix_ignores_dots_before_the_file_name(windows_paths, tmp_path):
    # Under Windows rules "C:\out\.exr" has no suffix; "C:\out.d\beauty" neither.
    for file in ("C:\\out\\.exr", "C:\\out.exr\\beauty"):
        record, result = _checked(tmp_path, file, folder=str(tmp_path))
        assert (record.file_format, result) == (None, True)
    record, result = _checked(tmp_path, "C:\\out\\beauty.0001.exr", folder=str(tmp_path))
    assert (record.file_format, result) == ("$HIPNAME.$OS.$F4.exr", False)
