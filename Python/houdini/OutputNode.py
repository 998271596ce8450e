# Render-output node readers for the Houdini analysis package.
# One reader class per renderer turns a render node into plain values;
# OutputNodeGlobal picks the reader by node type, stores what it reports
# and checks the result, reporting problems as tips.
import os
import hou
from . import Assets, Macro


class BaseOutputNode(object):
    def __init__(self, render_node_path):
        super(BaseOutputNode, self).__init__()
        self.render_node_path = render_node_path
        self.render_node = hou.node(render_node_path)

    def get_render_frames(self):
        start = int(self.render_node.evalParm("f1"))
        end = int(self.render_node.evalParm("f2"))
        step = int(self.render_node.evalParm("f3"))
        rend_frame = str(start) + "-" + str(end) + ":" + str(step)
        rend_frame_type = 1 if step == 1 else 3
        return {"rend_frame": rend_frame, "rend_frame_type": rend_frame_type}

    def override_render_size(self, width_parm, height_parm, camera_parm, override_parm):
        # The node's own resolution when it overrides the camera's, else the
        # camera's (unknown without a camera).
        width = self.render_node.evalParm(width_parm)
        height = self.render_node.evalParm(height_parm)
        camera = self.render_node.evalParm(camera_parm)
        override = self.render_node.evalParm(override_parm)
        if override:
            return {"rend_width": width, "rend_height": height,
                    "render_camera": camera, "override_camera_res": override}
        cam = hou.node(camera)
        if cam:
            return {"rend_width": cam.evalParm("resx"), "rend_height": cam.evalParm("resy"),
                    "render_camera": camera, "override_camera_res": override}
        return {"rend_width": None, "rend_height": None,
                "render_camera": camera, "override_camera_res": override}

    def reset_output(self, output_node, output_parm):
        # The result folder is the evaluated path cut before the first
        # variable-bearing component (after the first) of the raw path,
        # counted from the end. Any failure falls back to what is known.
        file = ""
        try:
            file = output_node.evalParm(output_parm)
            raw = output_node.parm(output_parm).unexpandedString()
            if "/" in raw and "$" in raw:
                parts = raw.split("/")
                if len(parts) > 1:
                    position = 0
                    for i in range(1, len(parts)):
                        if "$" in parts[i]:
                            position = i
                            break
                    if position != 0:
                        tail_index = position - len(parts)
                        path_list = file.split("/")
                        folder = "/".join(path_list[:tail_index])
                        return {"output_path_file": file, "output_path_dir": folder}
        except Exception:
            # Interrupts (KeyboardInterrupt, SystemExit) still get through.
            pass
        return {"output_path_file": file, "output_path_dir": os.path.dirname(file)}


class RsOutputNode(BaseOutputNode):
    def __init__(self, render_node_path):
        super(RsOutputNode, self).__init__(render_node_path)

    def get_render_size(self):
        return self.override_render_size("RS_overrideRes1", "RS_overrideRes2", "RS_renderCamera", "RS_overrideCameraRes")

    def get_output_path(self):
        return self.reset_output(self.render_node, "RS_outputFileNamePrefix")

    def get_output_enabled(self):
        return self.render_node.evalParm("RS_outputEnable")

    def get_engine(self):
        return "GPU"

    def get_format(self):
        formats = [".exr", ".tif", ".jpg", ".png"]
        return formats[int(self.render_node.evalParm("RS_outputFileFormat"))]


class VrOutputNode(BaseOutputNode):
    def __init__(self, render_node_path):
        super(VrOutputNode, self).__init__(render_node_path)

    def get_render_size(self):
        return self.override_render_size("res_overridex", "res_overridey", "render_camera", "override_camerares")

    def get_output_path(self):
        return self.reset_output(self.render_node, "SettingsOutput_img_file_path")

    def get_output_enabled(self):
        return self.render_node.evalParm("SettingsOutput_img_save")

    def get_engine(self):
        engines = ["CPU", "CUDA", "", "RTX"]
        return engines[int(self.render_node.evalParm("render_render_mode"))]

    def get_format(self):
        return None


class OcOutputNode(BaseOutputNode):
    def __init__(self, render_node_path):
        super(OcOutputNode, self).__init__(render_node_path)

    def get_render_size(self):
        return self.override_render_size("HO_overrideRes1", "HO_overrideRes2", "HO_renderCamera", "HO_overrideCameraRes")

    def get_output_path(self):
        return self.reset_output(self.render_node, "HO_img_fileName")

    def get_output_enabled(self):
        return self.render_node.evalParm("HO_img_enable")

    def get_engine(self):
        return "GPU"

    def get_format(self):
        formats = [".png", ".png", ".exr", ".exr"]
        return formats[int(self.render_node.evalParm("HO_img_fileFormat"))]


class ArOutputNode(BaseOutputNode):
    def __init__(self, render_node_path):
        super(ArOutputNode, self).__init__(render_node_path)

    def get_render_size(self):
        return self.override_render_size("res_overridex", "res_overridey", "camera", "override_camerares")

    def get_output_path(self):
        return self.reset_output(self.render_node, "ar_picture")

    def get_output_enabled(self):
        return 1

    def get_engine(self):
        return self.render_node.evalParm("ar_render_device")

    def get_format(self):
        return "." + self.render_node.evalParm("ar_picture_format")


class RendermanOutputNode(BaseOutputNode):
    def __init__(self, render_node_path):
        super(RendermanOutputNode, self).__init__(render_node_path)

    def get_render_size(self):
        return self.override_render_size("res_overridex", "res_overridey", "camera", "override_camerares")

    def get_output_path(self):
        return self.reset_output(self.render_node, "ri_display")

    def get_output_enabled(self):
        return 1

    def get_engine(self):
        return "XPU"

    def get_format(self):
        return None


class MantralOutputNode(BaseOutputNode):
    def __init__(self, render_node_path):
        super(MantralOutputNode, self).__init__(render_node_path)

    def get_render_size(self):
        return self.override_render_size("res_overridex", "res_overridey", "camera", "override_camerares")

    def get_output_path(self):
        return self.reset_output(self.render_node, "vm_picture")

    def get_output_enabled(self):
        return 1

    def get_engine(self):
        return "CPU"

    def get_format(self):
        return None


class KarmaOutputNode(BaseOutputNode):
    def __init__(self, render_node_path):
        super(KarmaOutputNode, self).__init__(render_node_path)

    def get_render_size(self):
        width = self.render_node.evalParm("res_overridex")
        height = self.render_node.evalParm("res_overridey")
        camera = self.render_node.evalParm("camera")
        return {"rend_width": width, "rend_height": height,
                "render_camera": camera, "override_camera_res": 1}

    def get_output_path(self):
        return self.reset_output(self.render_node, "picture")

    def get_output_enabled(self):
        return 1

    def get_engine(self):
        return self.render_node.evalParm("engine")

    def get_format(self):
        return None


class UsdrenderOutputNode(BaseOutputNode):
    def __init__(self, render_node_path):
        print("render_node_path:", render_node_path)
        super(UsdrenderOutputNode, self).__init__(render_node_path)
        # Follow the first input upwards to the nearest Karma settings node.
        # The walk stops at a dead end, at an input that cannot be found again
        # by its path and at a node already seen, so a broken or cyclic
        # network cannot keep it going.
        accepted = ["karmarenderproperties", "karmarendersettings"]
        candidate = None
        inputs = self.render_node.inputs()
        visited = set([self.render_node.path()])
        while inputs:
            found = hou.node(inputs[0].path())
            if found is None or found.path() in visited:
                break
            visited.add(found.path())
            if found.type().name() in accepted:
                candidate = found
                break
            inputs = found.inputs()
        self.setting_node = candidate

    def get_render_frames(self):
        start = int(self.render_node.evalParm("f1"))
        end = int(self.render_node.evalParm("f2"))
        step = int(self.render_node.evalParm("f3"))
        rend_frame = str(start) + "-" + str(end) + ":" + str(step)
        rend_frame_type = 1 if step == 1 else 3
        return {"rend_frame": rend_frame, "rend_frame_type": rend_frame_type}

    def get_render_size(self):
        width = 1920
        height = 1080
        camera = ""
        if self.setting_node:
            if self.setting_node.evalParm("resolutionx"):
                width = self.setting_node.evalParm("resolutionx")
            if self.setting_node.evalParm("resolutiony"):
                height = self.setting_node.evalParm("resolutiony")
            camera = self.setting_node.evalParm("camera")
        return {"rend_width": width, "rend_height": height,
                "render_camera": camera, "override_camera_res": 1}

    def get_output_path(self):
        result = self.reset_output(self.render_node, "outputimage")
        if result["output_path_file"]:
            return result
        if self.setting_node:
            return self.reset_output(self.setting_node, "picture")
        file = os.path.dirname(Macro.HPROJECT_PATH) + "/render/$HIPNAME.$OS.$F4.exr"
        return {"output_path_file": file, "output_path_dir": os.path.dirname(file)}

    def get_output_enabled(self):
        return 1

    def get_engine(self):
        if self.setting_node:
            return self.setting_node.evalParm("engine")
        return "CPU"

    def get_format(self):
        return None


class RendermanDenoiseOutputNode(BaseOutputNode):
    def __init__(self, render_node_path):
        super(RendermanDenoiseOutputNode, self).__init__(render_node_path)

    def get_render_size(self):
        camera = self.render_node.evalParm("camera")
        return {"rend_width": 1280, "rend_height": 720,
                "render_camera": camera, "override_camera_res": 1}

    def get_output_path(self):
        folder = os.path.dirname(Macro.HPROJECT_PATH)
        file = folder + "/$HIPNAME.$OS.$F4.exr"
        return {"output_path_file": file, "output_path_dir": os.path.dirname(file)}

    def get_output_enabled(self):
        return 1

    def get_engine(self):
        return "CPU"

    def get_format(self):
        return None


class BaketextureOutputNode(BaseOutputNode):
    def __init__(self, render_node_path):
        super(BaketextureOutputNode, self).__init__(render_node_path)

    def get_render_size(self):
        width = self.render_node.evalParm("vm_uvunwrapresx")
        height = self.render_node.evalParm("vm_uvunwrapresy")
        camera = self.render_node.evalParm("camera")
        return {"rend_width": width, "rend_height": height,
                "render_camera": camera, "override_camera_res": 1}

    def get_output_path(self):
        return self.reset_output(self.render_node, "vm_uvoutputpicture1")

    def get_output_enabled(self):
        return 1

    def get_engine(self):
        return "CPU"

    def get_format(self):
        return None


class HdprmanOutputNode(BaseOutputNode):
    def __init__(self, render_node_path):
        super(HdprmanOutputNode, self).__init__(render_node_path)

    def get_render_size(self):
        camera = self.render_node.evalParm("camera")
        return {"rend_width": 1280, "rend_height": 720,
                "render_camera": camera, "override_camera_res": 1}

    def get_output_path(self):
        return self.reset_output(self.render_node, "picture")

    def get_output_enabled(self):
        return 1

    def get_engine(self):
        return "CPU"

    def get_format(self):
        return None


class OpenglOutputNode(BaseOutputNode):
    def __init__(self, render_node_path):
        super(OpenglOutputNode, self).__init__(render_node_path)

    def get_render_size(self):
        width = self.render_node.evalParm("res1")
        height = self.render_node.evalParm("res2")
        camera = self.render_node.evalParm("camera")
        return {"rend_width": width, "rend_height": height,
                "render_camera": camera, "override_camera_res": 1}

    def get_output_path(self):
        return self.reset_output(self.render_node, "picture")

    def get_output_enabled(self):
        return 1

    def get_engine(self):
        return "CPU"

    def get_format(self):
        return None


class OutputNodeGlobal(object):
    rop_map = {
        "Redshift_ROP": RsOutputNode,
        "redshift": RsOutputNode,
        "vray_renderer": VrOutputNode,
        "Octane_ROP": OcOutputNode,
        "arnold": ArOutputNode,
        "ris": RendermanOutputNode,
        "rib": RendermanOutputNode,
        "ris::22": RendermanOutputNode,
        "ris::3.0": RendermanOutputNode,
        "ifd": MantralOutputNode,
        "oct_mantra": MantralOutputNode,
        "FX_mantra_": MantralOutputNode,
        "karma": KarmaOutputNode,
        "usdrender_rop": UsdrenderOutputNode,
        "denoise::3.0": RendermanDenoiseOutputNode,
        "hdprman": HdprmanOutputNode,
        "baketexture::3.0": BaketextureOutputNode,
        "opengl": OpenglOutputNode,
    }

    def __init__(self, rop_type, render_node_path):
        self.rop_type = rop_type
        self.render_node_path = render_node_path
        self.output_node = None
        self.render_frames = None
        self.render_size = None
        self.output_enabled = 1
        self.output_path = ""
        self.engine = "CPU"
        self.file_format = None

    def update(self):
        rop_cls = self.rop_map.get(self.rop_type, BaseOutputNode)
        self.output_node = rop_cls(self.render_node_path)
        self.render_frames = self.output_node.get_render_frames()
        self.render_size = self.output_node.get_render_size()
        self.output_enabled = self.output_node.get_output_enabled()
        self.output_path = self.output_node.get_output_path()
        self.engine = self.output_node.get_engine()
        self.file_format = self.output_node.get_format()

    def check(self):
        img_format = [".png", ".jpg", ".jpeg", ".tga", ".tif", ".tiff", ".exr",
                      ".bmp", ".iff", ".psd", ".pict", ".rla", ".psb", ".hdr",
                      ".ies", ".pic", ".rat"]
        check_flag = False
        if not self.output_path["output_path_file"]:
            Assets.add_tip("渲染节点输出路径为空，下载结果可能出错",
                           self.render_node_path, "warning")
        if not self.file_format and self.output_path["output_path_file"]:
            suffix = os.path.splitext(self.output_path["output_path_file"])[1]
            if suffix in img_format:
                self.file_format = suffix
        if self.file_format:
            self.file_format = "$HIPNAME.$OS.$F4" + self.file_format
        elif self.output_path["output_path_file"]:
            Assets.add_tip("渲染结果输出文件格式不支持",
                           "'{}':'{}'".format(self.render_node_path,
                                              self.output_path["output_path_file"]),
                           "warning")
            check_flag = True
        if self.output_path["output_path_file"] and \
                not os.path.exists(self.output_path["output_path_dir"]):
            Assets.add_tip("渲染节点输出文件夹不存在，下载结果可能出错",
                           "'{}':'{}'".format(self.render_node_path,
                                              self.output_path["output_path_dir"]),
                           "warning")
        if not self.render_size["rend_width"]:
            Assets.add_tip("渲染节点相机不存在",
                           "'{}':'{}'".format(self.render_node_path,
                                              self.render_size["render_camera"]),
                           "warning")
            check_flag = True
        return bool(check_flag)
