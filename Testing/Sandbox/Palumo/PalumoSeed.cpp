// The Palumo demo's fixed data.
#include "Palumo/PalumoState.h"

#include <QDateTime>

namespace Sandbox::PalumoSeed {

std::int64_t Now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// SignIn builds a storage configuration for each area listed here, and Fill gives each a quota, so
// an area added here gets both.
std::vector<pb::OssAreaDesc> Areas()
{
    std::vector<pb::OssAreaDesc> areas;
    for (const auto& [area, title] :
         {std::pair{pb::TENCENT_SHANGHAI, "上海"}, std::pair{pb::ALIYUN_SHANGHAI, "上海二区"}}) {
        pb::OssAreaDesc desc;
        desc.set_ossarea(area);
        desc.set_title(title);
        areas.push_back(desc);
    }
    return areas;
}

// Takes no lock, so it must finish before handlers can reach the State. It is meant for a fresh
// State: a second call would overwrite the nodes by id but append the two images again.
void Fill(PalumoDemo::State& state, const QString& avatarUrl)
{
    state.user.set_id(7);
    state.user.set_nickname("演示用户");
    state.user.set_mobile(PalumoDemo::kMobile);
    state.user.set_avatar(avatarUrl.toStdString());
    state.user.set_balance(520.0f);

    state.rights.set_cloudimageenabled(true);
    state.rights.set_clientdownloadsize(256LL << 20);
    // The LL suffix is needed: 10 GiB does not fit a 32-bit int, so the shift has to be done in 64
    // bits.
    state.rights.set_clientdownloadsizequota(10LL << 30);
    // Each area starts with 64 MiB used of a 20 GiB quota, the same quota UpdateUserRightsOss
    // gives to an area it adds.
    for (const auto& area : Areas()) {
        pb::userRightsOss oss;
        oss.set_storagesize(64LL << 20);
        oss.set_storagesizequota(20LL << 30);
        (*state.rights.mutable_userrightsoss())[area.ossarea()] = oss;
    }

    struct NodeSeed {
        const char* id;
        const char* title;
        pb::NodeType type;
        const char* typeTitle;
        pb::TaskStatus status;
        pb::OssArea area;
        int hoursAgo;
    };
    // PN1003 is the node that PalumoDemo::Start boots by its id, so it must stay in this list and
    // begin as Creating.
    const NodeSeed seeds[] = {
        {"PN1001", "设计工作站", pb::GPU_3090_X1, "GPU 3090 ×1", pb::TaskStatusRunning, pb::TENCENT_SHANGHAI, 3},
        {"PN1002", "渲染机 A", pb::CPU_TENCENT_CVM_SA4_48XLARGE384, "CPU 192核", pb::TaskStatusRunning,
         pb::TENCENT_SHANGHAI, 20},
        {"PN1003", "建模机", pb::GPU_3090_X2, "GPU 3090 ×2", pb::TaskStatusCreating, pb::TENCENT_SHANGHAI, 0},
        {"PN1004", "测试机", pb::CPU_ALIYUN_ECS_G7A_4XLARGE, "CPU 16核", pb::TaskStatusFailed, pb::ALIYUN_SHANGHAI, 48},
        {"PN1005", "备用机", pb::GPU_ALIYUN_ECS_GN6T_4XLARGE, "GPU T4", pb::TaskStatusRunning, pb::ALIYUN_SHANGHAI, 6},
    };
    const std::int64_t now = Now();
    int host = 11;
    for (const NodeSeed& seed : seeds) {
        pb::TaskInfo node;
        node.set_taskid(seed.id);
        node.set_title(seed.title);
        node.set_nodetype(seed.type);
        node.set_nodetypetitle(seed.typeTitle);
        node.set_status(seed.status);
        node.set_ossarea(seed.area);
        node.set_createtime(now - seed.hoursAgo * 3600);
        // A node that is not running has no address, password, start time or cost. For one being
        // created, PalumoDemo::Later fills in the first three when it boots.
        if (seed.status == pb::TaskStatusRunning) {
            node.set_publicip("127.0.0." + std::to_string(host++));
            node.set_password("Demo-Pass-1");
            // Two minutes after creation: for PN1001, three hours old, creation is now - 10800 and
            // the start now - 10680. Its cost on the next line is 3 * 2.5 = 7.5.
            node.set_starttime(now - seed.hoursAgo * 3600 + 120);
            node.set_consume(seed.hoursAgo * 2.5f);
        }
        state.nodes[seed.id] = node;
    }

    pb::ImageInfo image;
    image.set_title("我的设计环境");
    image.set_useable(true);
    image.set_imageid("img-user-1");
    image.set_createtime(now - 86400 * 3);
    image.set_imagesize(100);
    image.set_price(0.5f);
    // Together with the three days since creation this makes a term of 30 days, the same as
    // CreateImage grants.
    image.set_expiretime(now + 86400 * 27);
    image.set_ownername("演示用户");
    state.images.push_back(image);
    // push_back stored a copy, so the same message can be changed for the second image. Size,
    // price, expiry, owner and the usable flag carry over from the first.
    image.set_title("渲染节点模板");
    image.set_imageid("img-user-2");
    image.set_createtime(now - 86400);
    state.images.push_back(image);
}

// The price list for nodes, also used by PalumoDemo to find the title of a new node from its type.
// The result keeps the order of the table.
std::vector<pb::NodeTypeDesc> Offers(pb::HardwareType hardware)
{
    std::vector<pb::NodeTypeDesc> offers;
    const std::tuple<pb::NodeType, const char*, const char*, float, pb::HardwareType> seeds[] = {
        {pb::GPU_3090_X1, "GPU 3090 ×1", "24G 显存，适合设计与渲染", 6.5f, pb::GPU},
        {pb::GPU_3090_X2, "GPU 3090 ×2", "双卡，适合大场景", 12.0f, pb::GPU},
        {pb::CPU_TENCENT_CVM_SA4_48XLARGE384, "CPU 192核", "384G 内存", 9.9f, pb::CPU},
        {pb::CPU_ALIYUN_ECS_G7A_4XLARGE, "CPU 16核", "64G 内存", 2.2f, pb::CPU},
    };
    for (const auto& [type, title, desc, price, kind] : seeds) {
        // HARDWARE_TYPE_UNKNOWN lets all four entries through; GPU keeps the two 3090 offers and
        // CPU the other two.
        if (hardware != pb::HARDWARE_TYPE_UNKNOWN && hardware != kind)
            continue;
        pb::NodeTypeDesc offer;
        offer.set_nodetype(type);
        offer.set_title(title);
        offer.set_desc(desc);
        offer.set_price(price);
        offer.set_postpaid(true);
        offer.set_userdiscount(100);
        offer.set_hardwaretype(kind);
        // Every offer gets the same two prepaid terms, 24 hours (a day) and 168 hours (a week).
        for (const auto& [hours, discount] : {std::pair{24, 95}, std::pair{168, 90}}) {
            auto* prepaid = offer.add_prepaiddesc();
            prepaid->set_hours(hours);
            prepaid->set_discount(discount);
        }
        offers.push_back(offer);
    }
    return offers;
}

std::vector<pb::SystemDiskSizeDesc> Disks()
{
    std::vector<pb::SystemDiskSizeDesc> disks;
    // The enum value and the number in gigabytes must name the same size; the description is built
    // from the number, as in "256G SSD".
    for (const auto& [size, gigabytes, price] :
         {std::tuple{pb::SystemDiskSize_100G, 100, 0.0f}, std::tuple{pb::SystemDiskSize_256G, 256, 0.2f},
          std::tuple{pb::SystemDiskSize_500G, 500, 0.4f}}) {
        pb::SystemDiskSizeDesc disk;
        disk.set_systemdisksize(size);
        disk.set_size(gigabytes);
        disk.set_desc(std::to_string(gigabytes) + "G SSD");
        disk.set_price(price);
        disks.push_back(disk);
    }
    return disks;
}

// Price, owner, creation and expiry are not set and read as protobuf defaults, unlike the user's
// own images, which have them all.
std::vector<pb::ImageInfo> SystemImages()
{
    std::vector<pb::ImageInfo> images;
    for (const auto& [id, title] :
         {std::pair{"img-sys-1", "Windows Server 2022"}, std::pair{"img-sys-2", "Windows 10 设计版"}}) {
        pb::ImageInfo image;
        image.set_imageid(id);
        image.set_title(title);
        image.set_useable(true);
        image.set_imagesize(100);
        images.push_back(image);
    }
    return images;
}

std::vector<pb::AppInfo> Apps()
{
    std::vector<pb::AppInfo> apps;
    for (const auto& [title, exe] : {std::pair{"3ds Max 2022", "3dsmax.exe"}, std::pair{"Blender 3.6", "blender.exe"},
                                     std::pair{"Photoshop 2023", "Photoshop.exe"}}) {
        pb::AppInfo app;
        app.set_title(title);
        app.set_exetitle(exe);
        // Both keys come from the program name with its ending kept: "blender.exe" gives
        // "apps/blender.exe.png" and "apps/blender.exe.zip".
        app.set_iconkey(std::string("apps/") + exe + ".png");
        app.set_zipkey(std::string("apps/") + exe + ".zip");
        apps.push_back(app);
    }
    return apps;
}

// Pairs of object key and content. The keys are relative, without a leading slash, because
// PalumoDemo::Start puts the area's prefix in front; the slashes inside them form the folders.
std::vector<std::pair<std::string, std::string>> NetDiskFiles()
{
    // Apart from the text file, the content is one letter repeated to reach a size, such as 64 *
    // 1024 = 65536 bytes for the scene, so these files can be listed and transferred but not
    // opened as their type.
    return {
        {"说明.txt", "这是演示网盘里的一个文件。\n"},
        {"项目/客厅/客厅.max", std::string(64 * 1024, 'm')},
        {"项目/客厅/贴图/地板.jpg", std::string(32 * 1024, 'j')},
        {"素材/材质库.zip", std::string(128 * 1024, 'z')},
    };
}

} // namespace Sandbox::PalumoSeed
