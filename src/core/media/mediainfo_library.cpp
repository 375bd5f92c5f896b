/*
 * Loads the MediaInfo shared library at run time and wraps its C interface. loadLibrary opens each
 * path once, resolves the eight entry points into a table, and caches the table, or the failure,
 * in a process-lifetime map guarded by a mutex. A MediaInfoHandle takes a table from that cache
 * and creates one library object. It is then used as open, followed by inform, get or
 * chapterEntries, and close; the destructor closes the file and deletes the object. For a
 * non-ASCII name under a non-UTF-8 locale, open passes a /proc/self/fd path instead, and inform
 * maps that path back to the real name.
 */
#include "core/media/mediainfo_library.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cwchar>
#include <dlfcn.h>
#include <langinfo.h>
#include <optional>
#include <string>
#include <unordered_map>

using namespace Qt::StringLiterals;

// The library's wide-character interface (wchar_t is UTF-32 here).
struct MediaInfoFunctions {
    using NewFn = void *(*)();
    using DeleteFn = void (*)(void *);
    using OpenFn = size_t (*)(void *, const wchar_t *);
    using CloseFn = void (*)(void *);
    using InformFn = const wchar_t *(*)(void *, size_t);
    using GetFn = const wchar_t *(*)(void *, int, size_t, const wchar_t *, int, int);
    using GetIFn = const wchar_t *(*)(void *, int, size_t, size_t, int);
    using OptionFn = const wchar_t *(*)(void *, const wchar_t *, const wchar_t *);

    // Each pointer is null until resolved. loadLibrary keeps a table only when all eight are set,
    // so a handle that has a table can call any of them.
    NewFn New = nullptr;
    DeleteFn Delete = nullptr;
    OpenFn Open = nullptr;
    CloseFn Close = nullptr;
    InformFn Inform = nullptr;
    GetFn Get = nullptr;
    GetIFn GetI = nullptr;
    OptionFn Option = nullptr;
};

namespace {
// InfoName and InfoText select which part of an entry Get and GetI return. MenuKind matches the
// menu stream kind listed in the header, and SearchByName is Get's final argument.
constexpr int InfoName = 0;
constexpr int InfoText = 1;
constexpr int MenuKind = 6;
constexpr int SearchByName = 0;

bool localeEncodesAnyName()
{
    // A null codeset counts as not UTF-8. Both spellings are compared without regard to case.
    const char *codeset = nl_langinfo(CODESET);
    return codeset && (qstricmp(codeset, "UTF-8") == 0 || qstricmp(codeset, "utf8") == 0);
}

bool isAscii(const QString &text)
{
    // An empty name counts as ASCII and is passed to the library unchanged.
    for (const QChar c : text) {
        if (c.unicode() >= 128)
            return false;
    }
    return true;
}

QString fromWide(const wchar_t *text)
{
    // A null pointer gives an empty text. Otherwise the whole zero-terminated text is copied at
    // once, before the library can reuse its buffer.
    return text ? QString::fromWCharArray(text, qsizetype(std::wcslen(text))) : QString();
}

template <typename Fn> void resolve(void *module, const char *name, Fn &fn)
{
    // A missing symbol leaves the pointer null; the caller checks all of them together.
    fn = reinterpret_cast<Fn>(::dlsym(module, name));
}

// Loaded modules stay loaded for the life of the process; a path that failed is not retried. The
// table is never destroyed, not even by the static destructors at exit: a worker thread may still be
// analysing a file then. It stays reachable, so a leak checker does not count it.
const MediaInfoFunctions *loadLibrary(const QString &path)
{
    // The map is allocated and never freed, so the tables it hands out stay valid for any thread,
    // even during exit.
    static QMutex mutex;
    static auto *const loaded = new std::unordered_map<QString, std::optional<MediaInfoFunctions>>;
    QMutexLocker lock(&mutex);
    const auto found = loaded->find(path);
    if (found != loaded->end())
        return found->second ? &*found->second : nullptr;

    std::optional<MediaInfoFunctions> result;
    // RTLD_NOW resolves all of the module's symbols at load time, so a missing dependency makes
    // dlopen fail here rather than at a later call. RTLD_LOCAL keeps its symbols out of the global
    // namespace.
    if (void *module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL)) {
        MediaInfoFunctions f;
        resolve(module, "MediaInfo_New", f.New);
        resolve(module, "MediaInfo_Delete", f.Delete);
        resolve(module, "MediaInfo_Open", f.Open);
        resolve(module, "MediaInfo_Close", f.Close);
        resolve(module, "MediaInfo_Inform", f.Inform);
        resolve(module, "MediaInfo_Get", f.Get);
        resolve(module, "MediaInfo_GetI", f.GetI);
        resolve(module, "MediaInfo_Option", f.Option);
        // If any entry point is missing, the module is closed and the empty optional that remains
        // records the failure.
        if (f.New && f.Delete && f.Open && f.Close && f.Inform && f.Get && f.GetI && f.Option) {
            // A process-wide setting of the library; set once here rather than racing per analysis.
            f.Option(nullptr, L"Complete", L"0");
            result = f;
        } else {
            ::dlclose(module);
        }
    }
    // Elements of an unordered map keep their address while others are added.
    auto &entry = loaded->emplace(path, result).first->second;
    return entry ? &*entry : nullptr;
}
} // namespace

QString GetMediaInfoVersion(const QString &libraryPath)
{
    if (libraryPath.isEmpty() || !QFileInfo(libraryPath).isFile())
        return {};
    // The absolute path is used as the cache key, so a relative and an absolute spelling of the
    // same file share one entry.
    const MediaInfoFunctions *f = loadLibrary(QFileInfo(libraryPath).absoluteFilePath());
    if (!f)
        return {};
    // Only the part after the last " - v" is kept. For example, "MediaInfoLib - v23.04" gives
    // "23.04"; a text without that marker is returned whole, trimmed.
    QString version = fromWide(f->Option(nullptr, L"Info_Version", L"")).trimmed();
    const qsizetype v = version.lastIndexOf(u" - v"_s);
    if (v >= 0)
        version = version.mid(v + 4);
    return version;
}

// The handle stays invalid (m_handle null) when the path is empty, is not a file, or the library
// fails to load.
MediaInfoHandle::MediaInfoHandle(const QString &libraryPath)
{
    if (libraryPath.isEmpty() || !QFileInfo(libraryPath).isFile())
        return;
    m_functions = loadLibrary(QFileInfo(libraryPath).absoluteFilePath());
    if (m_functions)
        m_handle = m_functions->New();
}

MediaInfoHandle::~MediaInfoHandle()
{
    // A handle that was never created has nothing to close or delete. Otherwise the file is closed
    // before the object is deleted.
    if (!m_handle)
        return;
    close();
    m_functions->Delete(m_handle);
}

bool MediaInfoHandle::isValid() const
{
    return m_handle != nullptr;
}

bool MediaInfoHandle::open(const QString &fileName)
{
    if (!m_handle)
        return false;
    // Any file opened before is closed first, so a handle can be reused for the next file.
    close();
    m_fileName = fileName;
    QString name = fileName;
    // The alias file stays open in m_aliasFile until close(), so the descriptor number in the path
    // stays valid while the library reads through it.
    if (!isAscii(fileName) && !localeEncodesAnyName()) {
        m_aliasFile = std::make_unique<QFile>(fileName);
        if (!m_aliasFile->open(QIODevice::ReadOnly)) {
            m_aliasFile.reset();
            return false;
        }
        m_alias = u"/proc/self/fd/"_s + QString::number(m_aliasFile->handle());
        name = m_alias;
    }
    const std::wstring wide = name.toStdWString();
    m_open = m_functions->Open(m_handle, wide.c_str()) != 0;
    // The library reports failure as 0. Close is called on the library object, then close() resets
    // the alias; m_open is already false, so close() does not call Close a second time.
    if (!m_open) {
        m_functions->Close(m_handle);
        close();
    }
    return m_open;
}

void MediaInfoHandle::close()
{
    if (m_handle && m_open)
        m_functions->Close(m_handle);
    m_open = false;
    m_aliasFile.reset();
    m_alias.clear();
}

QString MediaInfoHandle::inform()
{
    if (!m_open)
        return {};
    QString text = fromWide(m_functions->Inform(m_handle, 0));
    // The library reports the alias path, so it is replaced by the real name to keep the report
    // readable.
    if (!m_alias.isEmpty())
        text.replace(m_alias, m_fileName);
    return text;
}

QString MediaInfoHandle::get(int kind, int streamNumber, const QString &key)
{
    // A negative stream number is rejected before it is converted to size_t.
    if (!m_open || streamNumber < 0)
        return {};
    const std::wstring name = key.toStdWString();
    return fromWide(m_functions->Get(m_handle, kind, size_t(streamNumber), name.c_str(), InfoText, SearchByName));
}

QList<QPair<QString, QString>> MediaInfoHandle::chapterEntries()
{
    QList<QPair<QString, QString>> entries;
    // On a handle that is not open, get returns an empty text, the count becomes 0 and the result
    // is empty.
    const int menus = get(MenuKind, 0, u"StreamCount"_s).toInt();
    // The loop stops after the first menu that gives entries. A menu whose range does not parse,
    // or is empty or reversed, is skipped.
    for (int menu = 0; menu < menus && entries.isEmpty(); ++menu) {
        bool ok1 = false;
        bool ok2 = false;
        const qlonglong begin = get(MenuKind, menu, u"Chapters_Pos_Begin"_s).toLongLong(&ok1);
        const qlonglong end = get(MenuKind, menu, u"Chapters_Pos_End"_s).toLongLong(&ok2);
        if (!ok1 || !ok2 || begin < 0 || end <= begin)
            continue;
        // Entries run from begin up to end minus one. Each entry is read twice: once for its name
        // (the start time) and once for its text (the title).
        for (qlonglong i = begin; i < end; ++i) {
            const QString name = fromWide(m_functions->GetI(m_handle, MenuKind, size_t(menu), size_t(i), InfoName));
            const QString text = fromWide(m_functions->GetI(m_handle, MenuKind, size_t(menu), size_t(i), InfoText));
            entries.append({name, text});
        }
    }
    return entries;
}
