"""SimNode: the readers, solve_map and SimNodeGlobal's check."""
import os

import pytest

import hou
from houdini import Assets
from houdini import SimNode as sn

Record = sn.SimNodeGlobal

SOLVE_MAP = [
    ("geometry", sn.BaseSimNode), ("rop_geometry", sn.BaseSimNode),
    ("geometryraw", sn.BaseSimNode), ("filecache", sn.FilecacheSimNode),
    ("filecache::2.0", sn.FilecacheSimNode), ("labs::filecache::1.0", sn.FilecacheSimNode),
    ("labs::filecache::2.0", sn.FilecacheSimNode), ("vellumio::2.0", sn.FilecacheSimNode),
    ("dop", sn.DopSimNode), ("rop_dop", sn.DopSimNode),
    ("alembic", sn.AlembicSimNode), ("rop_alembic", sn.AlembicSimNode),
    ("usd", sn.UsdSimNode), ("usd_rop", sn.UsdSimNode), ("usdexport", sn.UsdSimNode),
    ("rop_fbx", sn.BaseSimNode), ("kinefx::rop_fbxanimoutput", sn.RopFbxAniSimNode),
    ("kinefx::rop_fbxcharacteroutput", sn.RopFbxAniSimNode),
    ("rop_gltf", sn.RopGltfSimNode),
    ("kinefx::rop_gltfcharacteroutput", sn.RopGltfCharacterSimNode),
    ("output", sn.OutputSimNode), ("dopio", sn.DopIOSimNode), ("arnold", sn.ArSimNode),
    ("Redshift_ROP", sn.RsSimNode), ("Redshift_Proxy_Output", sn.RsProxySimNode),
    ("rop_vrayproxy", sn.RopVraySimNode),
    ("labs::vertex_animation_textures::3.0", sn.VertexSimNode),
]

# Readers whose file format is the base name of the raw output text.
BASE_FORM = [
    (sn.BaseSimNode, "sopoutput"), (sn.DopSimNode, "dopoutput"),
    (sn.AlembicSimNode, "filename"), (sn.UsdSimNode, "lopoutput"),
    (sn.RopFbxAniSimNode, "outputfilepath"), (sn.RopGltfSimNode, "file"),
    (sn.RopGltfCharacterSimNode, "filepath"), (sn.OutputSimNode, "dopoutput"),
    (sn.DopIOSimNode, "file"), (sn.ArSimNode, "ar_ass_file"),
    (sn.RsSimNode, "RS_archive_file"), (sn.RsProxySimNode, "RS_archive_file"),
    (sn.RopVraySimNode, "filepath"),
]
STEP_READERS = [cls for cls, _ in BASE_FORM] + [sn.FilecacheSimNode]

FRAME_CASES = [
    (1, 240, 1, "1-240:1", 1),
    (1, 240, 2, "1-240:2", 3),
    (1, 240, 0, "1-240:0", 3),
    (1, 240, -1, "1-240:-1", 3),
    (1.0, 100.0, 1.0, "1-100:1", 1),
    (1, 100, 1.5, "1-100:1", 1),
    (-10, 20, 1, "-10-20:1", 1),
    (-2.5, 1.9, 2, "-2-1:2", 3),
    (30, 10, 1, "30-10:1", 1),
]


def test_solve_map_holds_every_type_in_order():
    assert list(Record.solve_map.items()) == SOLVE_MAP


@pytest.mark.parametrize("type_name,cls", SOLVE_MAP + [
    ("Geometry", sn.BaseSimNode), ("filecache::3.0", sn.BaseSimNode),
    ("redshift_rop", sn.BaseSimNode), ("opengl", sn.BaseSimNode), ("", sn.BaseSimNode)])
def test_update_picks_reader_by_exact_type(type_name, cls):
    hou.make_node("/obj/sim")
    record = Record(type_name, "/obj/sim")
    with pytest.raises(hou.OperationFailed):
        record.update()  # a node without parameters fails at the frames
    assert type(record.sim_node) is cls


@pytest.mark.parametrize("cls", STEP_READERS)
@pytest.mark.parametrize("f1,f2,f3,text,kind", FRAME_CASES)
def test_frames(cls, f1, f2, f3, text, kind):
    hou.make_node("/obj/sim", parms={"f1": f1, "f2": f2, "f3": f3})
    frames = cls("/obj/sim").get_frames()
    assert list(frames.items()) == [("rend_frame", text), ("rend_frame_type", kind)]
    assert hou.evaluated("/obj/sim") == ["f1", "f2", "f3"]


@pytest.mark.parametrize("f1,f2,f3,text", [
    (1, 240, 5, "1-240:1"), (1.0, 24.9, 0, "1-24:1"), ("12", "40", 3, "12-40:1"),
    (-5, 5, -1, "-5-5:1")])
def test_vertex_frames_ignore_the_step(f1, f2, f3, text):
    hou.make_node("/obj/vat", parms={"f1": f1, "f2": f2, "f3": f3})
    frames = sn.VertexSimNode("/obj/vat").get_frames()
    assert list(frames.items()) == [("rend_frame", text), ("rend_frame_type", 1)]
    assert hou.evaluated("/obj/vat") == ["f1", "f2"]


@pytest.mark.parametrize("cls,parm", BASE_FORM)
def test_base_form_output_and_file_format(cls, parm):
    hou.make_node("/obj/sim", parms={parm: "/proj/cache/sim.0007.bgeo.sc"},
                  raw={parm: "$HIP/cache/$OS.$F4.bgeo.sc"})
    reader = cls("/obj/sim")
    assert reader.get_output() == "/proj/cache/sim.0007.bgeo.sc"
    assert reader.get_file_format() == "$OS.$F4.bgeo.sc"
    assert [r for r in hou.reads if r[0] != "node"] == [
        ("evalParm", "/obj/sim", parm), ("parm", "/obj/sim", parm),
        ("rawValue", "/obj/sim", parm)]


@pytest.mark.parametrize("cls,parm", BASE_FORM)
def test_base_form_without_folders_and_without_parameter(cls, parm):
    hou.make_node("/obj/sim", parms={parm: "x"}, raw={parm: "$OS.abc"})
    hou.make_node("/obj/bare")
    assert cls("/obj/sim").get_file_format() == "$OS.abc"
    with pytest.raises(hou.OperationFailed):
        cls("/obj/bare").get_output()
    with pytest.raises(AttributeError):
        cls("/obj/bare").get_file_format()


def test_filecache_reads_sopoutput_and_descriptive_label():
    hou.make_node("/obj/fc", parms={"sopoutput": "/proj/geo/fc.0001.bgeo.sc",
                                    "descriptivelabel": "/proj/geo/fc_v2"})
    reader = sn.FilecacheSimNode("/obj/fc")
    assert reader.get_output() == "/proj/geo/fc.0001.bgeo.sc"
    assert reader.get_file_format() == "/proj/geo/fc_v2"
    assert hou.evaluated("/obj/fc") == ["sopoutput", "descriptivelabel"]


@pytest.mark.parametrize("path,expected", [
    ("/out/vat/mesh.fbx", "$OS.fbx"), ("/out/vat/mesh.v2.tar.gz", "$OS.gz"),
    ("/out/vat/mesh", "$OS.mesh"), ("", "$OS."), ("/out/v.1/mesh", "$OS.mesh")])
def test_vertex_output_and_file_format(path, expected):
    hou.make_node("/obj/vat", parms={"path_geo": path}, raw={"path_geo": "$HIP/raw.$F.obj"})
    reader = sn.VertexSimNode("/obj/vat")
    assert reader.get_output() == path
    assert reader.get_file_format() == expected
    assert hou.evaluated("/obj/vat") == ["path_geo", "path_geo"]


@pytest.mark.parametrize("cls,parm", [(sn.ArSimNode, "ar_ass_export_enable"),
                                      (sn.RsSimNode, "RS_archive_enable")])
@pytest.mark.parametrize("value", [0, 1])
def test_export_switch_passed_on(cls, parm, value):
    hou.make_node("/obj/sim", parms={parm: value})
    answer = cls("/obj/sim").get_output_enabled()
    assert answer == value and type(answer) is int


@pytest.mark.parametrize("cls", [c for c in STEP_READERS + [sn.VertexSimNode]
                                 if c not in (sn.ArSimNode, sn.RsSimNode)])
def test_output_always_enabled_even_without_node(cls):
    reader = cls("/obj/none")
    assert reader.sim_node is None
    assert reader.get_output_enabled() is True
    with pytest.raises(AttributeError):
        reader.get_frames()


def test_wrong_argument_counts_raise_type_error():
    with pytest.raises(TypeError):
        sn.BaseSimNode()
    with pytest.raises(TypeError):
        sn.BaseSimNode("/obj/a", sim_node_path="/obj/b")
    with pytest.raises(TypeError):
        sn.VertexSimNode(path="/obj/a")
    assert sn.ArSimNode(sim_node_path="/obj/a").sim_node_path == "/obj/a"
    with pytest.raises(TypeError):
        Record("geometry")
    with pytest.raises(TypeError):
        Record("geometry", "/obj/a").check(True)


def test_fresh_record_and_update():
    record = Record(solve_type="rop_alembic", sim_node_path="/obj/abc")
    assert list(vars(record).items()) == [
        ("solve_type", "rop_alembic"), ("sim_node_path", "/obj/abc"), ("sim_node", None),
        ("render_frames", None), ("output_path", ""), ("file_format", None),
        ("output_enabled", True)]
    assert hou.reads == []
    hou.make_node("/obj/abc", parms={"f1": 1, "f2": 48, "f3": 1, "filename": "/c/a.abc"},
                  raw={"filename": "$HIP/$OS.abc"})
    record.update()
    assert type(record.sim_node) is sn.AlembicSimNode
    assert record.render_frames == {"rend_frame": "1-48:1", "rend_frame_type": 1}
    assert (record.output_path, record.output_enabled, record.file_format) == (
        "/c/a.abc", True, "$OS.abc")
    assert hou.evaluated("/obj/abc") == ["f1", "f2", "f3", "filename"]


NOT_ENABLED = "解算节点未启用输出，不支持解算"
EMPTY = "解算节点输出路径为空，不支持解算"
FOLDER = "解算节点输出文件夹不存在，下载结果可能出错"


def _checked(output_path, enabled=True):
    record = Record("geometry", "/obj/sim")
    record.output_path = output_path
    record.output_enabled = enabled
    return record, record.check()


def test_check_switch_off_and_empty_path():
    record, result = _checked("", enabled=0)
    assert Assets.tips == [(NOT_ENABLED, "/obj/sim", "warning"),
                           (EMPTY, "/obj/sim", "warning"),
                           (FOLDER, "'/obj/sim':''", "warning")]
    assert result is True
    assert record.output_path == ""


@pytest.mark.parametrize("layout,output,expected_path,tip", [
    # existing folders under tmp, the output path, what check leaves, folder tip
    (["cache"], "cache", "cache", False),
    (["cache"], "cache/sim.0001.bgeo.sc", "cache", False),
    ([], "cache/sim.0001.bgeo.sc", "cache", True),
])
def test_check_output_folder(tmp_path, layout, output, expected_path, tip):
    for folder in layout:
        (tmp_path / folder).mkdir(parents=True)
    record, result = _checked(str(tmp_path / output))
    assert record.output_path == str(tmp_path / expected_path)
    expected = [(FOLDER, "'/obj/sim':'%s'" % record.output_path, "warning")] if tip else []
    assert Assets.tips == expected
    assert result is False


@pytest.mark.parametrize("enabled,flagged", [(0, True), (1, False), (False, True), (True, False)])
def test_check_output_switch_truth(tmp_path, enabled, flagged):
    _, result = _checked(str(tmp_path), enabled=enabled)
    assert result is flagged
    assert Assets.tips == ([(NOT_ENABLED, "/obj/sim", "warning")] if flagged else [])


def test_check_twice_shortens_a_missing_folder_again(tmp_path):
    record, _ = _checked(str(tmp_path / "a" / "b" / "f.bgeo"))
    record.check()
    assert record.output_path == str(tmp_path / "a")
    assert len(Assets.tips) == 2


def test_existing_file_is_replaced_by_its_folder(tmp_path):
    (tmp_path / "f.abc").write_text("")
    record, result = _checked(str(tmp_path / "f.abc"))
    assert (record.output_path, result, Assets.tips) == (str(tmp_path), False, [])
    # The parent only has to exist, whatever it is.
    record, result = _checked(str(tmp_path / "f.abc" / "x.abc"))
    assert (record.output_path, result, Assets.tips) == (str(tmp_path / "f.abc"), False, [])


WINDOWS_FORMATS = [
    ("C:\\cache\\$OS.$F4.bgeo.sc", "$OS.$F4.bgeo.sc"),
    ("D:sim.$F.abc", "sim.$F.abc"),
    ("C:/proj\\cache/$OS.abc", "$OS.abc"),
    ("\\\\server\\share\\$OS.usd", "$OS.usd"),
]


@pytest.mark.parametrize("raw,expected", WINDOWS_FORMATS)
def test_windows_file_format(windows_paths, raw, expected):
    hou.make_node("/obj/sim", parms={"sopoutput": "x"}, raw={"sopoutput": raw})
    assert sn.BaseSimNode("/obj/sim").get_file_format() == expected


def test_windows_vertex_file_format(windows_paths):
    hou.make_node("/obj/vat", parms={"path_geo": "C:\\out.v1\\mesh"})
    assert sn.VertexSimNode("/obj/vat").get_file_format() == "$OS.mesh"


def test_windows_check_cuts_at_backslash(windows_paths, tmp_path):
    (tmp_path / "out").mkdir()
    record, result = _checked(str(tmp_path / "out") + "\\v1.bgeo.sc")
    assert record.output_path == str(tmp_path / "out")
    assert (result, Assets.tips) == (False, [])
    record, _ = _checked("Z:\\missing\\v1.bgeo.sc")
    assert record.output_path == "Z:\\missing"
    assert Assets.tips == [(FOLDER, "'/obj/sim':'Z:\\missing'", "warning")]
