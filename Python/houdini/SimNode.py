# Simulation, cache and geometry-export node readers for the Houdini
# analysis package. SimNodeGlobal picks the reader by node type, stores
# frames, output, output switch and file format, and checks the result,
# reporting problems as tips.
import os
import hou
from . import Assets


class BaseSimNode(object):
    def __init__(self, sim_node_path):
        super(BaseSimNode, self).__init__()
        self.sim_node_path = sim_node_path
        self.sim_node = hou.node(self.sim_node_path)

    def get_frames(self):
        frame_start = int(self.sim_node.evalParm("f1"))
        frame_end = int(self.sim_node.evalParm("f2"))
        frame_step = int(self.sim_node.evalParm("f3"))
        rend_frame = str(frame_start) + "-" + str(frame_end)
        rend_frame_type = 1 if frame_step == 1 else 3
        rend_frame += ":" + str(frame_step)
        return {"rend_frame": rend_frame, "rend_frame_type": rend_frame_type}

    def get_output_enabled(self):
        return True

    def get_output(self):
        return self.sim_node.evalParm("sopoutput")

    def get_file_format(self):
        return os.path.basename(self.sim_node.parm("sopoutput").rawValue())


class FilecacheSimNode(BaseSimNode):
    def __init__(self, sim_node_path):
        super(FilecacheSimNode, self).__init__(sim_node_path)

    def get_file_format(self):
        return self.sim_node.evalParm("descriptivelabel")


class DopSimNode(BaseSimNode):
    def __init__(self, sim_node_path):
        super(DopSimNode, self).__init__(sim_node_path)

    def get_output(self):
        return self.sim_node.evalParm("dopoutput")

    def get_file_format(self):
        return os.path.basename(self.sim_node.parm("dopoutput").rawValue())


class AlembicSimNode(BaseSimNode):
    def __init__(self, sim_node_path):
        super(AlembicSimNode, self).__init__(sim_node_path)

    def get_output(self):
        return self.sim_node.evalParm("filename")

    def get_file_format(self):
        return os.path.basename(self.sim_node.parm("filename").rawValue())


class UsdSimNode(BaseSimNode):
    def __init__(self, sim_node_path):
        super(UsdSimNode, self).__init__(sim_node_path)

    def get_output(self):
        return self.sim_node.evalParm("lopoutput")

    def get_file_format(self):
        return os.path.basename(self.sim_node.parm("lopoutput").rawValue())


class RopFbxAniSimNode(BaseSimNode):
    def __init__(self, sim_node_path):
        super(RopFbxAniSimNode, self).__init__(sim_node_path)

    def get_output(self):
        return self.sim_node.evalParm("outputfilepath")

    def get_file_format(self):
        return os.path.basename(self.sim_node.parm("outputfilepath").rawValue())


class RopGltfSimNode(BaseSimNode):
    def __init__(self, sim_node_path):
        super(RopGltfSimNode, self).__init__(sim_node_path)

    def get_output(self):
        return self.sim_node.evalParm("file")

    def get_file_format(self):
        return os.path.basename(self.sim_node.parm("file").rawValue())


class RopGltfCharacterSimNode(BaseSimNode):
    def __init__(self, sim_node_path):
        super(RopGltfCharacterSimNode, self).__init__(sim_node_path)

    def get_output(self):
        return self.sim_node.evalParm("filepath")

    def get_file_format(self):
        return os.path.basename(self.sim_node.parm("filepath").rawValue())


class OutputSimNode(BaseSimNode):
    def __init__(self, sim_node_path):
        super(OutputSimNode, self).__init__(sim_node_path)

    def get_output(self):
        return self.sim_node.evalParm("dopoutput")

    def get_file_format(self):
        return os.path.basename(self.sim_node.parm("dopoutput").rawValue())


class DopIOSimNode(BaseSimNode):
    def __init__(self, sim_node_path):
        super(DopIOSimNode, self).__init__(sim_node_path)

    def get_output(self):
        return self.sim_node.evalParm("file")

    def get_file_format(self):
        return os.path.basename(self.sim_node.parm("file").rawValue())


class ArSimNode(BaseSimNode):
    def __init__(self, sim_node_path):
        super(ArSimNode, self).__init__(sim_node_path)

    def get_output_enabled(self):
        return self.sim_node.evalParm("ar_ass_export_enable")

    def get_output(self):
        return self.sim_node.evalParm("ar_ass_file")

    def get_file_format(self):
        return os.path.basename(self.sim_node.parm("ar_ass_file").rawValue())


class RsSimNode(BaseSimNode):
    def __init__(self, sim_node_path):
        super(RsSimNode, self).__init__(sim_node_path)

    def get_output_enabled(self):
        return self.sim_node.evalParm("RS_archive_enable")

    def get_output(self):
        return self.sim_node.evalParm("RS_archive_file")

    def get_file_format(self):
        return os.path.basename(self.sim_node.parm("RS_archive_file").rawValue())


class RsProxySimNode(BaseSimNode):
    def __init__(self, sim_node_path):
        super(RsProxySimNode, self).__init__(sim_node_path)

    def get_output(self):
        return self.sim_node.evalParm("RS_archive_file")

    def get_file_format(self):
        return os.path.basename(self.sim_node.parm("RS_archive_file").rawValue())


class RopVraySimNode(BaseSimNode):
    def __init__(self, sim_node_path):
        super(RopVraySimNode, self).__init__(sim_node_path)

    def get_output(self):
        return self.sim_node.evalParm("filepath")

    def get_file_format(self):
        return os.path.basename(self.sim_node.parm("filepath").rawValue())


class VertexSimNode(BaseSimNode):
    def __init__(self, sim_node_path):
        super(VertexSimNode, self).__init__(sim_node_path)

    def get_output(self):
        return self.sim_node.evalParm("path_geo")

    def get_frames(self):
        # The texture export always writes every frame: the step is not read.
        frame_start = int(self.sim_node.evalParm("f1"))
        frame_end = int(self.sim_node.evalParm("f2"))
        rend_frame = str(frame_start) + "-" + str(frame_end) + ":" + str(1)
        return {"rend_frame": rend_frame, "rend_frame_type": 1}

    def get_file_format(self):
        basename = os.path.basename(self.sim_node.evalParm("path_geo"))
        ext = basename.split(".")[-1]
        return "$OS." + ext


class SimNodeGlobal(object):
    solve_map = {
        "geometry": BaseSimNode,
        "rop_geometry": BaseSimNode,
        "geometryraw": BaseSimNode,
        "filecache": FilecacheSimNode,
        "filecache::2.0": FilecacheSimNode,
        "labs::filecache::1.0": FilecacheSimNode,
        "labs::filecache::2.0": FilecacheSimNode,
        "vellumio::2.0": FilecacheSimNode,
        "dop": DopSimNode,
        "rop_dop": DopSimNode,
        "alembic": AlembicSimNode,
        "rop_alembic": AlembicSimNode,
        "usd": UsdSimNode,
        "usd_rop": UsdSimNode,
        "usdexport": UsdSimNode,
        "rop_fbx": BaseSimNode,
        "kinefx::rop_fbxanimoutput": RopFbxAniSimNode,
        "kinefx::rop_fbxcharacteroutput": RopFbxAniSimNode,
        "rop_gltf": RopGltfSimNode,
        "kinefx::rop_gltfcharacteroutput": RopGltfCharacterSimNode,
        "output": OutputSimNode,
        "dopio": DopIOSimNode,
        "arnold": ArSimNode,
        "Redshift_ROP": RsSimNode,
        "Redshift_Proxy_Output": RsProxySimNode,
        "rop_vrayproxy": RopVraySimNode,
        "labs::vertex_animation_textures::3.0": VertexSimNode,
    }

    def __init__(self, solve_type, sim_node_path):
        self.solve_type = solve_type
        self.sim_node_path = sim_node_path
        self.sim_node = None
        self.render_frames = None
        self.output_path = ""
        self.file_format = None
        self.output_enabled = True

    def update(self):
        solve_cls = self.solve_map.get(self.solve_type, BaseSimNode)
        self.sim_node = solve_cls(self.sim_node_path)
        self.render_frames = self.sim_node.get_frames()
        self.output_path = self.sim_node.get_output()
        self.output_enabled = self.sim_node.get_output_enabled()
        self.file_format = self.sim_node.get_file_format()

    def check(self):
        check_flag = False
        if not self.output_enabled:
            Assets.add_tip("解算节点未启用输出，不支持解算", self.sim_node_path, "warning")
            check_flag = True
        if not self.output_path:
            Assets.add_tip("解算节点输出路径为空，不支持解算", self.sim_node_path, "warning")
            check_flag = True
        if not os.path.isdir(self.output_path):
            self.output_path = os.path.dirname(self.output_path)
            if not os.path.exists(self.output_path):
                Assets.add_tip("解算节点输出文件夹不存在，下载结果可能出错",
                               "'{}':'{}'".format(self.sim_node_path, self.output_path),
                               "warning")
        return bool(check_flag)
