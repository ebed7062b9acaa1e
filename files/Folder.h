#pragma once

#include <QString>

namespace Files {

/// The system's own text for an error number.
QString systemText(int err);

/// A folder held by a descriptor: what is done in it through the descriptor (a file
/// made, renamed, removed) is done in this very folder, whatever is put in its place on
/// the way to it afterwards.
class Folder
{
public:
    Folder() = default;
    /// Takes over fd, a descriptor of the folder at path (which names it in messages).
    Folder(int fd, QString path);
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    /// Opens the folder at path, following links on the way as the system does; not
    /// open, with errno set, when it cannot.
    static Folder open(const QString& path);
    /// Opens the folder at path, which holds no link (the link-trust rule gave it), one
    /// name at a time and never through a link: a link found on the way now was put there
    /// since the path was checked, and is refused. Not open, with error set, when it
    /// cannot; refusal is the text for a link ("%1" the link, "%2" why).
    static Folder openWithoutLinks(const QString& path, const QString& refusal, QString& error);

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const QString& path() const { return m_path; }
    /// name's path in the folder, for messages.
    QString filePath(const QString& name) const;
    /// A descriptor of the same folder that the caller owns; -1 with errno set when none.
    int duplicate() const;

private:
    int m_fd = -1;
    QString m_path;
};

/// Makes folder and every folder above it that is missing, each for its user alone
/// (mode 0700, whatever the umask). Folders that stand keep their mode. 0, or the
/// system's error number.
int makePrivateFolders(const QString& folder);

} // namespace Files
