#include "app/window_options.h"

#include <QCommandLineParser>

namespace app {

namespace {

// The options that QApplication takes out of the arguments on Linux (its own, the
// platform's and those of the X11 platform), so that they pass here untouched.
struct QtOption {
    const char* name;
    const char* value;  // nullptr: a switch
};
constexpr QtOption kQtOptions[] = {
    {"platform", "NAME"},
    {"platformpluginpath", "PATH"},
    {"platformtheme", "NAME"},
    {"plugin", "NAME"},
    {"display", "DISPLAY"},
    {"geometry", "GEOMETRY"},
    {"qwindowgeometry", "GEOMETRY"},
    {"qwindowtitle", "TITLE"},
    {"qwindowicon", "FILE"},
    {"name", "NAME"},
    {"title", "TITLE"},
    {"style", "STYLE"},
    {"stylesheet", "FILE"},
    {"session", "ID"},
    {"reverse", nullptr},
    {"widgetcount", nullptr},
};

// "  -platform NAME, -platformpluginpath PATH, ...", in lines that fit a terminal.
QString qtOptionList() {
    QString text;
    QString line = QStringLiteral(" ");
    for (const QtOption& option : kQtOptions) {
        QString form = QStringLiteral(" -") + QLatin1StringView(option.name);
        if (option.value != nullptr) {
            form += u' ' + QLatin1StringView(option.value);
        }
        if (line.size() + form.size() + 1 > 78) {
            text += line + u'\n';
            line = QStringLiteral(" ");
        }
        line += form + u',';
    }
    line.chop(1);
    return text + line;
}

// The option as it was typed ("-bogus", "--bogus"), without a value given with '='; the
// parser reports the name alone.
QString typedOption(const QStringList& arguments, const QString& name) {
    for (const QString& argument : arguments.mid(1)) {
        const QString option = argument.section(u'=', 0, 0);
        if (option.startsWith(u'-') &&
            QStringView(option).sliced(option.startsWith(u"--") ? 2 : 1) == name) {
            return option;
        }
    }
    return name;
}

WindowOptions usage(QString message) {
    return {WindowOptions::Action::Usage, std::move(message)};
}

}  // namespace

WindowOptions readWindowOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    // Qt's options are single-dash words: -platform is one option, not -p -l -a...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the program's name and version."));
    parser.addOptions({help, version});
    for (const QtOption& qt : kQtOptions) {
        QCommandLineOption option(QLatin1StringView(qt.name), QString());
        if (qt.value != nullptr) {
            option.setValueName(QLatin1StringView(qt.value));
        }
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            return usage(
                QStringLiteral("unknown option '%1'").arg(typedOption(arguments, unknown.first())));
        }
        QString text = parser.errorText();
        if (text.endsWith(u'.')) {
            text.chop(1);
        }
        if (!text.isEmpty()) {
            text[0] = text[0].toLower();
        }
        return usage(text);
    }
    if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty()) {
        return usage(QStringLiteral("unexpected argument '%1': the window takes no file or "
                                    "address; to ask hosts from the command line, use norvex-cli")
                         .arg(extra.first()));
    }
    if (parser.isSet(help)) {
        return {WindowOptions::Action::Help,
                QStringLiteral("Usage: norvex [options]\n"
                               "Opens the window that asks one IPv4 host for its NetBIOS name "
                               "table.\n\n"
                               "Options:\n"
                               "  -h, --help     %1\n"
                               "  -v, --version  %2\n\n"
                               "Qt's standard options are accepted too:\n%3.\n")
                    .arg(help.description(), version.description(), qtOptionList())};
    }
    if (parser.isSet(version)) {
        return {WindowOptions::Action::Version, {}};
    }
    return {};
}

}  // namespace app
