// The libraries are layers: a source includes only its own layer and the layers below it, and
// only the Qt modules its library links. The table below is the rule; the test reads every
// tracked source under src/ and names each include that breaks it. Inside db, the parts of the
// connection and the query know neither face: only the faces themselves and the two sources
// built on them (the statement executor, the grid model) include TZConnection.h or TZQuery.h.
// libpq is called from two sources only: the session part opens, drives and cancels every
// session (DbSession.cpp), and every result is read through ResultSet (ResultSet.cpp); they
// alone include db/PgHandles.h, the one header that includes libpq-fe.h. The main window is
// known by its own source and the program start only: the helpers beside it see it through
// WorkspaceWindow.

#include "support/SourceTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>

using namespace testsupport;

namespace {

enum class QtModule { Core, Gui, Widgets };

struct Layer {
    QString name;
    QStringList mayInclude; // layers, its own among them
    QtModule highestQt;
};

// The workspaces' tables and statements are a library of their own inside src/pairing (Side.h,
// a header alone, belongs to it).
const QStringList kTablesFiles{"WorkspaceTables", "WorkspaceSpec",  "WorkspaceKind",
                               "DecisionKind",    "QueryTemplates", "Side"};

const std::vector<Layer>& layers()
{
    static const std::vector<Layer> table{
        {"matching", {"matching"}, QtModule::Core},
        {"db", {"db"}, QtModule::Gui},
        {"tables", {"tables", "db"}, QtModule::Gui},
        {"pairing", {"pairing", "tables", "db", "matching"}, QtModule::Gui},
        {"check", {"check", "tables", "db", "matching"}, QtModule::Gui},
        {"app", {"app", "check", "pairing", "tables", "db", "matching"}, QtModule::Widgets},
    };
    return table;
}

const Layer* layerNamed(const QString& name)
{
    for (const Layer& l : layers())
        if (l.name == name) return &l;
    return nullptr;
}

// The layer of a path relative to src/ ("pairing/Workspace.cpp"), or none outside the layers.
std::optional<QString> layerOf(const QString& relative)
{
    const QString folder = relative.section('/', 0, 0);
    if (folder == "pairing" && kTablesFiles.contains(QFileInfo(relative).completeBaseName())) return "tables";
    if (layerNamed(folder)) return folder;
    return std::nullopt;
}

// The Qt module a <QClass> header belongs to, by the folder of the installed headers it is in.
std::optional<QtModule> qtModuleOf(const QString& header)
{
    const QDir headers(QStringLiteral(VELTA_QT_HEADERS_DIR));
    if (QFileInfo::exists(headers.filePath("QtWidgets/" + header))) return QtModule::Widgets;
    if (QFileInfo::exists(headers.filePath("QtGui/" + header))) return QtModule::Gui;
    if (QFileInfo::exists(headers.filePath("QtCore/" + header))) return QtModule::Core;
    return std::nullopt;
}

QString moduleName(QtModule m)
{
    switch (m) {
    case QtModule::Core: return "QtCore";
    case QtModule::Gui: return "QtGui";
    case QtModule::Widgets: return "QtWidgets";
    }
    return {};
}

const QStringList kFaces{"db/TZConnection.h", "db/TZQuery.h"};
const QStringList kOnTheFaces{"TZConnection", "TZQuery", "StatementExecutor", "QueryModel"};
const QStringList kLibpqCallers{"db/DbSession.cpp", "db/ResultSet.cpp"};
const QStringList kKnowTheWindow{"app/TForm1.cpp", "app/main.cpp"};

// What is wrong with one include line of a source in `layer` ("" when it is allowed).
QString offence(const Layer& layer, const QString& fileRelative, const QString& included, bool angled)
{
    if (layer.name == "db" && kFaces.contains(included) &&
        !kOnTheFaces.contains(QFileInfo(fileRelative).completeBaseName()))
        return "a part of a face in db includes a face";
    if (included == "libpq-fe.h")
        return fileRelative == "db/PgHandles.h" ? QString() : "libpq is included by db/PgHandles.h only";
    const QString target = included.contains('/') ? included : fileRelative.section('/', 0, 0) + "/" + included;
    if (!angled && target == "db/PgHandles.h" && !kLibpqCallers.contains(fileRelative))
        return "libpq is called by " + kLibpqCallers.join(" and ") + " only";
    if (angled) {
        const auto module = qtModuleOf(included);
        if (module && *module > layer.highestQt) return QString("%1 links no %2").arg(layer.name, moduleName(*module));
        return {};
    }
    if (target == "app/TForm1.h" && !kKnowTheWindow.contains(fileRelative))
        return "the main window is included by app/TForm1.cpp and app/main.cpp only";
    const auto targetLayer = layerOf(target);
    if (!targetLayer) return {};
    if (!layer.mayInclude.contains(*targetLayer))
        return QString("%1 includes %2, a layer above it or beside it").arg(layer.name, *targetLayer);
    return {};
}

QStringList offencesIn(const QString& fileRelative, const QByteArray& text)
{
    static const QRegularExpression include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])",
                                            QRegularExpression::MultilineOption);
    const auto layerName = layerOf(fileRelative);
    if (!layerName) return {};
    const Layer& layer = *layerNamed(*layerName);
    QStringList out;
    for (auto it = include.globalMatch(QString::fromUtf8(text)); it.hasNext();) {
        const auto m = it.next();
        const QString why = offence(layer, fileRelative, m.captured(2), m.captured(1) == "<");
        if (!why.isEmpty()) out << fileRelative + ": #include " + m.captured(2) + ": " + why;
    }
    return out;
}

} // namespace

TEST(Layers, TheRuleSeesEveryKindOfOffence)
{
    struct Case {
        const char* file;
        const char* text;
        bool offends;
    };
    const Case cases[] = {
        {"matching/A.cpp", "#include \"matching/B.h\"\n#include <QString>\n", false},
        {"matching/A.cpp", "#include \"db/TZQuery.h\"\n", true},
        {"matching/A.cpp", "#include <QColor>\n", true},
        {"db/ResultSet.cpp", "#include <QColor>\n#include \"db/PgHandles.h\"\n", false},
        {"db/DbSession.cpp", "#include \"PgHandles.h\"\n", false},
        {"db/A.cpp", "#include \"db/PgHandles.h\"\n", true},
        {"db/DbSession.h", "#include \"db/PgHandles.h\"\n", true},
        {"db/BackgroundSession.cpp", "#include \"PgHandles.h\"\n", true},
        {"pairing/Workspace.cpp", "#include \"db/PgHandles.h\"\n", true},
        {"db/A.cpp", "  #  include <libpq-fe.h>\n", true},
        {"db/PgHandles.h", "#include <libpq-fe.h>\n", false},
        {"db/A.cpp", "#include \"pairing/Side.h\"\n", true},
        {"pairing/WorkspaceSpec.cpp", "#include \"pairing/WorkspaceKind.h\"\n", false},
        {"pairing/WorkspaceSpec.cpp", "#include \"pairing/Workspace.h\"\n", true},
        {"pairing/Workspace.cpp", "#include \"pairing/WorkspaceSpec.h\"\n#include \"matching/MatchIndex.h\"\n", false},
        {"pairing/Workspace.cpp", "#include <QWidget>\n", true},
        {"pairing/Workspace.cpp", "#include \"app/TForm1.h\"\n", true},
        {"check/MappingCheck.cpp", "#include \"pairing/Workspace.h\"\n", true},
        {"check/MappingCheck.cpp", "#include \"matching/MatchIndex.h\"\n", false},
        {"check/MappingCheck.cpp", "#include \"app/CheckRun.h\"\n", true},
        {"check/MappingCheck.cpp", "#include \"pairing/WorkspaceSpec.h\"\n", false},
        {"app/TForm1.cpp", "#include <QWidget>\n#include \"pairing/Workspace.h\"\n", false},
        {"app/TForm1.cpp", "#include \"app/TForm1.h\"\n", false},
        {"app/main.cpp", "#include \"app/TForm1.h\"\n", false},
        {"app/SuggestionController.cpp", "#include \"app/TForm1.h\"\n", true},
        {"app/FindingLocator.cpp", "#include \"TForm1.h\"\n", true},
        {"app/TForm1.h", "#include \"app/WorkspaceWindow.h\"\n", false},
        {"db/RowWriter.h", "#include \"db/TZConnection.h\"\n", true},
        {"db/ServerCheck.cpp", "#include \"db/TZQuery.h\"\n", true},
        {"db/TZQuery.h", "#include \"db/TZConnection.h\"\n#include \"db/RowOverlay.h\"\n", false},
        {"db/StatementExecutor.cpp", "#include \"db/TZQuery.h\"\n", false},
        {"pairing/Workspace.cpp", "#include \"db/TZQuery.h\"\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!offencesIn(c.file, c.text).isEmpty(), c.offends) << c.file << " | " << c.text;
}

TEST(Layers, NoSourceIncludesALayerAboveItsOwn)
{
    const QDir src(sourceDir() + "/src");
    QStringList offences;
    int read = 0;
    for (const QString& path : trackedFiles()) {
        const QString relative = src.relativeFilePath(path);
        if (relative.startsWith("..") || !(relative.endsWith(".cpp") || relative.endsWith(".h"))) continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        offences << offencesIn(relative, f.readAll());
        ++read;
    }
    EXPECT_GT(read, 0) << "no source under src/ was found";
    EXPECT_TRUE(offences.isEmpty()) << offences.join('\n').toStdString();
}
