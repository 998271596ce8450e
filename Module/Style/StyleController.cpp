#include "StyleController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QPointer>
#include <QResource>
#include <QWidget>

#include <glog/logging.h>

#include <future>

#include <Utils/FileSystem.h>

namespace StyleController {
namespace {

constexpr const char* kBaseSheet = ":/StyleSheet/AppBase.qss";
constexpr const char* kFontPath = ":/Font/Alibaba_PuHuiTi_2.0_55_Regular_55_Regular.ttf";
constexpr const char* kFontFamily = "Alibaba PuHuiTi 2.0 55 Regular";

struct Entry {
    QPointer<QWidget> widget; // turns null if the widget dies while registered
    QString path;
};

QHash<QWidget*, Entry>& Registry()
{
    static QHash<QWidget*, Entry> registry;
    return registry;
}

template <class Apply>
void ApplySheet(const QString& path, Apply apply)
{
    auto bytes = FileSystem::ReadFile(path);
    if (!bytes) {
        LOG(ERROR) << "文件读取失败 " << bytes.error().toStdString();
        return;
    }
    apply(QString::fromUtf8(ReplaceColourTokens(*bytes)));
}

// Set once the base sheet is in place (ApplyBase or Init): a widget
// registered later (a module root before it builds its pages, a page built
// after the window is first shown) is styled at once, alone, before its
// children are polished, and Init finds its sheet in place.
bool& Initialised()
{
    static bool initialised = false;
    return initialised;
}

// The application font being added on a worker, between Preload and Init.
std::future<int>& FontLoad()
{
    static std::future<int> load;
    return load;
}

void RegisterResources()
{
    static bool registered = false;
    if (registered)
        return;
    const QString rcc = QCoreApplication::applicationDirPath() + "/RCC.rcc";
    registered = QResource::registerResource(rcc);
    if (!registered)
        LOG(ERROR) << "注册资源文件失败 " << rcc.toStdString();
}

int AddFont()
{
    // The font database is filled here first: a font added to a database
    // not filled yet is dropped with it, and the GUI thread then fills it and
    // registers the font again (every face of the collection, charsets
    // included) at the first text it lays out.
    QFontDatabase database;
    Q_UNUSED(database);
    // Straight from the mapped resource file, without a copy of its megabytes.
    const QResource resource(kFontPath);
    if (resource.isValid() && resource.data() && resource.compressionAlgorithm() == QResource::NoCompression)
        return QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), int(resource.size())));
    return QFontDatabase::addApplicationFont(kFontPath);
}

// Waits for the application font once and maps the sheets' family onto it.
void FinishFont()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const int font = FontLoad().get();
    if (font == -1) {
        LOG(ERROR) << "注册字体失败 " << kFontPath;
        return;
    }
    // The sheets name the product's font family; here it is served by the
    // installed font that RCC.rcc carries under the product's path.
    const QStringList families = QFontDatabase::applicationFontFamilies(font);
    if (!families.isEmpty() && families.first() != kFontFamily)
        QFont::insertSubstitution(kFontFamily, families.first());
}

// Marks item views that are windows of their own (a completer's list, which
// Qt makes a parentless pop-up) with the property the base sheet gives a
// ground: no selector tells a top-level view from one inside a page. Set
// when the view is polished, before the sheet's rules are looked up.
class PopupMarker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && qobject_cast<QAbstractItemView*>(widget) && !widget->property("popup").isValid())
                widget->setProperty("popup", true);
        }
        return false;
    }
};

void MarkPopups(QApplication* app)
{
    static PopupMarker* marker = nullptr;
    if (marker)
        return;
    // Owned by the application: gone with it, never past it.
    marker = new PopupMarker(app);
    app->installEventFilter(marker);
    QObject::connect(marker, &QObject::destroyed, [] { marker = nullptr; });
}

// Setting the application's sheet makes Qt restyle every polished widget,
// each one together with all its children, so its cost grows with the depth
// of the widget tree times its size: a sheet already in place is left alone.
void SetAppSheet(QApplication* app, const QString& sheet)
{
    MarkPopups(app);
    if (app->styleSheet() != sheet)
        app->setStyleSheet(sheet);
}

// The same for a widget's sheet over its polished children.
void SetWidgetSheet(QWidget* widget, const QString& sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

} // namespace

QByteArray ReplaceColourTokens(QByteArray sheet)
{
    static const std::pair<const char*, const char*> kTokens[] = {
        {"${Background}", "#FFFFFF"}, {"${ShadowBackground}", "rgba(0,0,0,96)"},
        {"${BlankArea}", "#EDF5F7"},  {"${Color}", "#496D65"},
        {"${SubColor}", "#919191"},   {"${Hover}", "#F0F0F0"},
        {"${Selected}", "#E0E0E0"},   {"${Separator}", "#EBEBEB"},
    };
    for (const auto& [token, colour] : kTokens)
        sheet.replace(token, colour);
    return sheet;
}

void ChangeStyleSheet()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        ApplySheet(kBaseSheet, [app](const QString& sheet) { SetAppSheet(app, sheet); });
    for (const Entry& entry : std::as_const(Registry())) {
        QWidget* widget = entry.widget.data();
        if (!widget)
            continue;
        ApplySheet(entry.path, [widget](const QString& sheet) { SetWidgetSheet(widget, sheet); });
    }
}

void Preload()
{
    RegisterResources();
    // Once: the future is spent when the font is waited for, and a second
    // worker would add the font again, unwaited, maybe past the application.
    static bool started = false;
    if (!started) {
        started = true;
        FontLoad() = std::async(std::launch::async, AddFont);
    }
}

void ApplyBase()
{
    Preload();
    FinishFont();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        ApplySheet(kBaseSheet, [app](const QString& sheet) { SetAppSheet(app, sheet); });
    Initialised() = true;
}

void Init()
{
    Preload();
    FinishFont();
    ChangeStyleSheet();
    Initialised() = true;
}

void Register(QWidget* widget, const QString& path)
{
    if (!widget)
        return;
    auto& registry = Registry();
    const bool known = registry.contains(widget);
    registry.insert(widget, Entry{widget, path});
    if (!known) {
        // Drop the entry when the widget goes, so a later widget at the same
        // address never inherits a stale sheet.
        QObject::connect(widget, &QObject::destroyed, [widget] { Registry().remove(widget); });
    }
    if (Initialised())
        ApplySheet(path, [widget](const QString& sheet) { SetWidgetSheet(widget, sheet); });
}

} // namespace StyleController
