// The JSON form: print and parse options, and the type of every method.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <google/protobuf/descriptor.h>

#include "Protocol/json_form.h"
#include "Protocol/method_table.h"
#include "bs.pb.h"

namespace {

// A failed conversion is recorded as a non-fatal test failure and gives "<failed>", so the
// caller's comparison fails too, with readable text, and the remaining cases still run.
std::string Json(const google::protobuf::MessageLite& message)
{
    auto json = protocol::toJson(message);
    EXPECT_TRUE(json.has_value()) << (json ? "" : json.error().toStdString());
    return json.value_or("<failed>");
}

TEST(OstrickJson, PrintsAsTheLibraryDefaultsSay)
{
    // The message is built inside print, so each case starts from a fresh message and nothing
    // carries over from the case before.
    struct Case {
        const char* name;
        std::function<std::string()> print;
        const char* json;
    };
    const Case cases[] = {
        {"defaults print an empty object", [] { return Json(pb::SyncAssetsRequest()); }, "{}"},
        {"zero enums and empty lists are left out",
         [] {
             // Max is number 0, the default of the enum. A proto3 field without presence cannot
             // tell "set to 0" from "never set", so this call leaves no trace in the text.
             pb::FindTaskUploadConfigRequest m;
             m.set_apptype(pb::Max);
             return Json(m);
         },
         "{}"},
        {"64-bit integers are quoted, uint32 is a number",
         [] {
             pb::FindTaskUploadConfigRequest m;
             // The largest uint32, 2^32 - 1. Handled as a signed 32-bit number it would print as
             // -1.
             m.set_userid(4294967295u);
             m.set_sourcepackagesize(1700000000000);
             return Json(m);
         },
         R"({"UserID":4294967295,"SourcePackageSize":"1700000000000"})"},
        {"enums by name, unlisted numbers as numbers",
         [] {
             pb::FindTaskCloneParamResponse m;
             m.set_apptype(pb::C4D);
             // NodeType has no value 7, but proto3 enums are open: the number is kept and printed
             // bare, while 10, the value of CPU_T048_G064_D256 below, is printed by name.
             m.add_usablenodetype()->set_id(static_cast<pb::NodeType>(7));
             m.add_usablenodetype()->set_id(pb::CPU_T048_G064_D256);
             return Json(m);
         },
         R"({"AppType":"C4D","UsableNodeType":[{"ID":7},{"ID":"CPU_T048_G064_D256"}]})"},
        {"a set but empty sub-message is an empty object",
         [] {
             pb::SyncAssetsResponse m;
             // The mutable accessor alone marks the sub-message as present, although no field
             // inside it is set.
             m.mutable_assets();
             return Json(m);
         },
         R"({"Assets":{}})"},
        {"the task map is an object keyed by task id",
         [] {
             pb::Assets m;
             // operator[] inserts the entry. The map key becomes the JSON member name; TaskID
             // inside the entry is a separate field and has to be set on its own.
             auto& entry = (*m.mutable_taskassets())["t1"];
             entry.set_taskid("t1");
             entry.set_createat(1700000000);
             // Set last but printed first: members come out by field number, and
             // TaskAssetsSyncMode is 5 while TaskAssets is 6.
             m.set_taskassetssyncmode(pb::Range);
             return Json(m);
         },
         R"({"TaskAssetsSyncMode":"Range","TaskAssets":{"t1":{"TaskID":"t1","CreateAt":"1700000000"}}})"},
        {"Basic of DeleteTaskResponse is named Basic",
         [] {
             pb::DeleteTaskResponse m;
             // Basic has number 2 here and number 1 in the other responses that have it. JSON
             // carries names only, so the difference does not show in the text.
             m.mutable_basic()->set_ok(true);
             m.mutable_basic()->set_msg("已删除");
             return Json(m);
         },
         R"({"Basic":{"Ok":true,"Msg":"已删除"}})"},
        {"floats with the shortest text that reads back",
         [] {
             pb::RenderParamsMaxCorona m;
             // Widened to double, 0.1f is about 0.10000000149, so the expected 0.1 holds only if
             // the value is printed with float precision.
             m.set_timelimit(0.1f);
             m.set_noiselevel(2.5f);
             return Json(m);
         },
         R"({"TimeLimit":0.1,"NoiseLevel":2.5})"},
        {"repeated strings in list order",
         [] {
             pb::DeleteTaskRequest m;
             m.add_tasklist("b");
             m.add_tasklist("a");
             return Json(m);
         },
         R"({"TaskList":["b","a"]})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.print(), c.json) << c.name;
}

TEST(OstrickJson, UnknownFieldsAreNotPrinted)
{
    pb::LoginResponse reply;
    // UserID 7 followed by a field that LoginResponse does not declare. The binary parse succeeds
    // and keeps the unknown field; only the JSON text drops it. This is unlike fromJson, which
    // rejects a member it does not know.
    ASSERT_TRUE(reply.ParseFromString(std::string("\x18\x07\x50\x01", 4)));
    EXPECT_EQ(Json(reply), R"({"UserID":7})");
}

TEST(OstrickJson, ParsesNamesNumbersAndQuotedIntegers)
{
    pb::FindTaskCloneParamResponse clone;
    // AppType comes as a number and ID as a name: both forms are accepted for an enum.
    ASSERT_TRUE(protocol::fromJson(
        R"({"Basic":{"Ok":true},"AppType":1,"UsableNodeType":[{"ID":"CPU_T048_G128_D256"}]})", &clone));
    EXPECT_TRUE(clone.basic().ok());
    EXPECT_EQ(clone.apptype(), pb::C4D);
    EXPECT_EQ(clone.usablenodetype(0).id(), pb::CPU_T048_G128_D256);

    pb::ClientTaskEntry entry;
    // The first int64 is quoted and the second is not. Printing always quotes them, parsing takes
    // either.
    ASSERT_TRUE(protocol::fromJson(R"({"CreateAt":"1700000000","StartAt":1700000001})", &entry));
    EXPECT_EQ(entry.createat(), 1700000000);
    EXPECT_EQ(entry.startat(), 1700000001);

    pb::DeleteTaskResponse deleted;
    ASSERT_TRUE(protocol::fromJson(R"({"Basic":{"Ok":true}})", &deleted));
    EXPECT_TRUE(deleted.has_basic());
    EXPECT_TRUE(deleted.basic().ok());
}

TEST(OstrickJson, AFailedParseLeavesTheMessageAsItWas)
{
    // The first and fourth texts hold a valid Basic.Ok before the part that fails, so a parser
    // writing straight into the target would leave ok set to true.
    const char* const bad[] = {
        R"({"Basic":{"Ok":true},"UserID":1,"Extra":1})", // a member the message lacks
        R"({"AppType":"c4d"})",                          // an enum name in another case
        R"({"AppType":"Houdini"})",                      // an enum name that is not listed
        R"({"Basic":{"Ok":true})",                       // not JSON
        "{\"AppVersion\":\"\xC3\x28\"}",                 // not UTF-8
    };
    for (const char* text : bad) {
        pb::FindTaskCloneParamResponse reply;
        // One nested and one top-level field are filled beforehand, in a new message for each
        // text, so clearing or partial merging at either level is noticed.
        reply.mutable_basic()->set_msg("kept");
        reply.set_appversion("kept");
        EXPECT_FALSE(protocol::fromJson(text, &reply)) << text;
        EXPECT_EQ(reply.basic().msg(), "kept") << text;
        EXPECT_EQ(reply.appversion(), "kept") << text;
        EXPECT_FALSE(reply.basic().ok()) << text;
    }
}

TEST(OstrickJson, ASuccessfulParseReplacesTheMessage)
{
    pb::LoginResponse reply;
    reply.set_sessiontoken("old");
    ASSERT_TRUE(protocol::fromJson(R"({"UserID":9})", &reply));
    // SessionToken is absent from the text, so an empty value here proves that the old content was
    // replaced and not merged.
    EXPECT_TRUE(reply.sessiontoken().empty());
    EXPECT_EQ(reply.userid(), 9u);
}

TEST(OstrickJson, EveryMethodHasItsTypesAndHttpPath)
{
    const auto* service = protocol::descriptorPool().FindServiceByName("pb.BS");
    ASSERT_NE(service, nullptr);
    // Both counts are asserted before the loop because it uses one index for the service and for
    // the method table.
    ASSERT_EQ(service->method_count(), 24);
    ASSERT_EQ(protocol::methods().size(), 24u);
    // Without an HTTP form: Echo, StopTask, GetResultPackageURL, GetSourcePackageURL.
    int withoutPath = 0;
    // Position i must mean the same method on both sides, so the table has to keep the order in
    // which the service declares its methods.
    for (int i = 0; i < service->method_count(); ++i) {
        const auto* method = service->method(i);
        const protocol::Method& entry = protocol::methods()[i];
        EXPECT_EQ(entry.name, method->name());
        EXPECT_EQ(entry.requestType, method->input_type()->full_name());
        EXPECT_EQ(entry.responseType, method->output_type()->full_name());
        EXPECT_EQ(entry.grpcPath(), "/pb.BS/" + method->name());
        if (entry.httpPath.empty())
            ++withoutPath;
        else
            EXPECT_EQ(protocol::findMethodByHttpPath(entry.httpPath), &entry);
    }
    EXPECT_EQ(withoutPath, 4);
    // A run of capitals is one word in the path: URL becomes url, not u_r_l.
    EXPECT_EQ(protocol::findMethod("FindTaskPreviewURL")->httpPath, "find_task_preview_url");
    EXPECT_EQ(protocol::findMethod("SendResultURLToMail")->httpPath, "send_result_url_to_mail");
    EXPECT_EQ(protocol::findMethod("NotifyTaskUploadCompleted")->httpPath, "notify_task_upload_completed");
    EXPECT_TRUE(protocol::findMethod("StopTask")->httpPath.empty());
    EXPECT_EQ(protocol::findMethod("Nothing"), nullptr);
}

TEST(OstrickJson, ConvertsFromSeveralThreadsAtOnce)
{
    // Worker threads of the session convert at the same time, the first use included.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 200; ++i) {
                pb::SyncAssetsRequest request;
                // Each thread has its own range of numbers, for example 2000 to 2199 for t = 2, so
                // a result mixed up between threads shows as a foreign UserID.
                request.set_userid(static_cast<unsigned>(t * 1000 + i));
                auto json = protocol::toJson(request);
                pb::SyncAssetsRequest read;
                // The order matters: json is dereferenced only after it is known to hold a value,
                // and read is compared only after a successful parse.
                if (!json || !protocol::fromJson(*json, &read) || read.userid() != request.userid())
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Read after every join, so the count is final.
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
