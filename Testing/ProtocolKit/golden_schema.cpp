/*
 * Renders the named files' descriptors and the lines of a hand-written table into the same plain
 * text, keyed by full name, and compares the two. The pool side goes through Collect and Describe,
 * the table side through Split and Normalise, and Compare reports what is missing, changed or
 * extra. The comparison is exact string equality, so a change to the separators or spacing on one
 * side needs the same change on the other.
 */
#include "golden_schema.h"

#include <map>
#include <set>
#include <sstream>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

namespace GoldenSchema {

namespace {

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Pieces are trimmed and blank ones dropped, so a trailing separator or an empty table line adds
// no entry: "A=0  B=1 " split at ' ' gives "A=0" and "B=1".
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        if (!Trim(part).empty())
            parts.push_back(Trim(part));
    return parts;
}

std::string TypeOf(const FieldDescriptor* field)
{
    // A map field is also a message field whose type is the generated entry message, so it has to
    // be caught before the switch, which would print that entry's name. The recursion goes one
    // level deep because protobuf allows no map as a key or value.
    if (field->is_map()) {
        const Descriptor* entry = field->message_type();
        return "map<" + TypeOf(entry->map_key()) + "," + TypeOf(entry->map_value()) + ">";
    }
    switch (field->type()) {
    case FieldDescriptor::TYPE_MESSAGE:
        return field->message_type()->full_name();
    case FieldDescriptor::TYPE_ENUM:
        return field->enum_type()->full_name();
    default:
        return field->type_name();
    }
}

// Fields keep their declaration order, so moving one in the schema counts as a difference even
// when its number stays the same.
std::string Describe(const Descriptor* message)
{
    std::vector<std::string> fields;
    for (int i = 0; i < message->field_count(); ++i) {
        const FieldDescriptor* field = message->field(i);
        std::string text = field->name() + "=" + std::to_string(field->number()) + " ";
        // Protobuf reports map fields as repeated too; the table writes them without that word.
        if (field->is_repeated() && !field->is_map())
            text += "repeated ";
        if (field->has_presence() && !field->containing_oneof() && !field->message_type())
            text += "optional ";
        fields.push_back(text + TypeOf(field));
    }
    std::string joined;
    for (const std::string& field : fields)
        joined += (joined.empty() ? "" : "; ") + field;
    return joined;
}

std::string Describe(const EnumDescriptor* type)
{
    std::string joined;
    for (int i = 0; i < type->value_count(); ++i)
        joined += (joined.empty() ? "" : " ") + type->value(i)->name() + "=" + std::to_string(type->value(i)->number());
    return joined;
}

void Collect(const Descriptor* message, std::map<std::string, std::string>* messages,
             std::map<std::string, std::string>* enums)
{
    // Entry messages are generated for map fields and have no line in the table; collecting them
    // would make Compare report them as extra.
    if (message->options().map_entry())
        return;
    (*messages)[message->full_name()] = Describe(message);
    for (int i = 0; i < message->nested_type_count(); ++i)
        Collect(message->nested_type(i), messages, enums);
    for (int i = 0; i < message->enum_type_count(); ++i)
        (*enums)[message->enum_type(i)->full_name()] = Describe(message->enum_type(i));
}

// Brings a hand-written body to the exact form Describe builds: "A=1  int32 ;B=2 string" becomes
// "A=1 int32; B=2 string". Blanks are collapsed, not removed, so a space after the comma in a map
// type stays and shows up as a difference.
std::string Normalise(const std::string& entries, char separator)
{
    std::string joined;
    for (const std::string& entry : Split(entries, separator)) {
        // Collapse inner runs of blanks.
        std::string compact;
        for (char c : entry)
            if (!(c == ' ' && !compact.empty() && compact.back() == ' '))
                compact += c;
        joined += (joined.empty() ? "" : (separator == ';' ? "; " : " ")) + compact;
    }
    return joined;
}

void Compare(const std::string& kind, const std::map<std::string, std::string>& actual,
             const std::map<std::string, std::string>& expected, std::vector<std::string>* differences)
{
    for (const auto& [name, text] : expected) {
        auto found = actual.find(name);
        if (found == actual.end())
            differences->push_back(kind + " " + name + " is missing");
        else if (found->second != text)
            differences->push_back(kind + " " + name + "\n  expected: " + text + "\n  actual:   " + found->second);
    }
    for (const auto& [name, text] : actual)
        if (!expected.count(name))
            differences->push_back(kind + " " + name + " is not in the table");
}

} // namespace

std::vector<std::string> Differences(const google::protobuf::DescriptorPool& pool,
                                     const std::vector<std::string>& files, const std::string& table)
{
    std::vector<std::string> differences;
    std::map<std::string, std::string> messages, enums, services;
    for (const std::string& name : files) {
        // A file that isn't found is recorded and skipped so that the rest is still checked; table
        // lines for its types are then reported as missing as well.
        const auto* file = pool.FindFileByName(name);
        if (!file) {
            differences.push_back("file " + name + " is not in the pool");
            continue;
        }
        for (int i = 0; i < file->message_type_count(); ++i)
            Collect(file->message_type(i), &messages, &enums);
        for (int i = 0; i < file->enum_type_count(); ++i)
            enums[file->enum_type(i)->full_name()] = Describe(file->enum_type(i));
        for (int i = 0; i < file->service_count(); ++i) {
            const auto* service = file->service(i);
            std::string joined;
            for (int m = 0; m < service->method_count(); ++m) {
                const auto* method = service->method(m);
                joined += (joined.empty() ? "" : "; ") + method->name() + "(" + method->input_type()->full_name() +
                          ")->" + method->output_type()->full_name();
                // The mark does not tell client from server streaming: either gives "M(pb.A)->pb.B
                // streaming".
                if (method->client_streaming() || method->server_streaming())
                    joined += " streaming";
            }
            services[service->full_name()] = joined;
        }
    }

    std::map<std::string, std::string> expectedMessages, expectedEnums, expectedServices;
    for (const std::string& line : Split(table, '\n')) {
        const auto space = line.find(' ');
        const auto colon = line.find(':');
        // The kind ends at the first space and the name at the first colon. In "enum pb.E: A=0"
        // they are at 4 and 9, so the name is the 4 characters from 5 on; "enum:pb.E A=0" is
        // rejected.
        if (space == std::string::npos || colon == std::string::npos || colon < space) {
            differences.push_back("bad table line: " + line);
            continue;
        }
        const std::string kind = line.substr(0, space);
        const std::string name = Trim(line.substr(space + 1, colon - space - 1));
        const std::string body = line.substr(colon + 1);
        if (kind == "message")
            expectedMessages[name] = Normalise(body, ';');
        else if (kind == "enum")
            expectedEnums[name] = Normalise(body, ' ');
        else if (kind == "service")
            expectedServices[name] = Normalise(body, ';');
        else
            differences.push_back("bad table line: " + line);
    }
    Compare("message", messages, expectedMessages, &differences);
    Compare("enum", enums, expectedEnums, &differences);
    Compare("service", services, expectedServices, &differences);
    return differences;
}

} // namespace GoldenSchema
