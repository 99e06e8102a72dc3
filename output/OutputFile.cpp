/*
 * Creates one output file through calls relative to an open folder handle, either under a hidden,
 * locked partial name or, for finalNameAtOnce, directly under the first free final name. commit()
 * syncs the data, moves the partial to the first free final name without replacing anything, and
 * syncs the folder. discard() and the destructor remove the file only while its name still leads
 * to the opened file, compared by device and inode. findNaming() probes a folder with a throwaway
 * OutputFile, and removeStalePartials() deletes partials whose lock can be taken without waiting.
 * Only the first failure reason is kept, and any step after a failure ends in a discard.
 */
#include "output/OutputFile.h"
#include "posix/RetryOnInterrupt.h"
#include "posix/ErrorText.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace
{
    constexpr auto partialEnding = ".qenConverter-partial";
    constexpr auto tokenCharacters = "abcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int tokenLength = 8;
    // Bounds the final-name search to "name.ext" through "name (9999).ext".
    constexpr int maxCandidateNames = 10000;
    // Bounds the retries when a token collides (EEXIST) or a fresh partial is swept before it is
    // locked.
    constexpr int maxPartialAttempts = 100;

    // Falls back to JUCE's system Random when getrandom fails or returns fewer bytes than asked.
    // Each byte picks one of the 36 characters by remainder, so byte 37 gives 'b'.
    juce::String makeToken()
    {
        juce::uint8 bytes[tokenLength] {};

        if (::getrandom (bytes, sizeof (bytes), 0) != (ssize_t) sizeof (bytes))
            juce::Random::getSystemRandom().fillBitsRandomly (bytes, sizeof (bytes));

        juce::String token;

        for (auto byte : bytes)
            token << tokenCharacters[byte % 36];

        return token;
    }

    // Device and inode identify a file whatever path led to it, so a replaced file never passes
    // for the created one.
    bool isSameFile (const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    // A file system without the call, or without that flag of it.
    bool isUnsupported (int error)
    {
        return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP || error == EPERM;
    }

    void lockExclusively (int handle)
    {
        // A file system without locks (some network mounts) leaves the file
        // unlocked, which only means a sweep elsewhere will not remove it.
        Posix::retryOnInterrupt ([handle] { return ::flock (handle, LOCK_EX); });
    }

    // Open for reading too: an encoder writing into it may read back its own header.
    int openNew (int folderHandle, const juce::String& fileName)
    {
        // O_EXCL makes the call fail with EEXIST when any entry already has the name, so an
        // existing file is never opened or truncated. Callers take EEXIST as a cue to try another
        // name.
        return Posix::retryOnInterrupt ([&] { return ::openat (folderHandle, fileName.toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644); });
    }
}

OutputFile::OutputFile (const juce::File& folderToWriteTo, const juce::String& outputName,
                        const juce::String& outputExtension, Naming namingToUse)
    : folder (folderToWriteTo), name (outputName), extension (outputExtension), naming (namingToUse)
{
    // Every later call is made relative to this handle, so all of them reach the folder that was
    // opened here.
    folderHandle = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folderHandle < 0)
    {
        // The handle stays -1, so isOpen() is false, and commit() discards nothing and returns
        // false.
        fail (describeError (errno, folder));
        return;
    }

    if (naming == Naming::finalNameAtOnce)
        createUnderFinalName();
    else
        createPartial();
}

OutputFile::~OutputFile()
{
    // committed is set only at the end of a successful commit(), so every other ending removes the
    // file.
    if (! committed)
        discard();

    if (folderHandle >= 0)
        ::close (folderHandle);
}

juce::File OutputFile::getFile() const
{
    // Empty when no name was ever taken, as when the folder could not be opened.
    return currentName.isEmpty() ? juce::File() : folder.getChildFile (currentName);
}

//==============================================================================
void OutputFile::createPartial()
{
    // The folder's own limit, in bytes, for one name. A failure (-1) or zero falls back to
    // NAME_MAX.
    auto maxBytes = (int) ::fpathconf (folderHandle, _PC_NAME_MAX);

    if (maxBytes <= 0)
        maxBytes = NAME_MAX;

    for (int attempt = 0; attempt < maxPartialAttempts; ++attempt)
    {
        // A fresh token each attempt, so a collision just moves on to another name.
        const auto candidate = makePartialName (name, extension, makeToken(), maxBytes);
        handle = openNew (folderHandle, candidate);

        if (handle < 0 && errno == EEXIST)
            continue;

        if (handle < 0)
        {
            fail (describeError (errno, folder));
            return;
        }

        currentName = candidate;
        lockExclusively (handle);

        // A sweep by another program can remove a partial between its creation
        // and its lock: the file is then gone, and another name is tried.
        if (isStillNamed())
            return;

        ::close (handle);
        handle = -1;
    }

    // Reached only after every attempt collided or lost its file before the lock.
    fail (describeError (EEXIST, folder));
}

void OutputFile::createUnderFinalName()
{
    // Candidates are tried in order. EEXIST moves on to the next one, and any other error stops
    // the search.
    for (int index = 0; index < maxCandidateNames; ++index)
    {
        const auto candidate = getCandidateName (name, extension, index);
        handle = openNew (folderHandle, candidate);

        if (handle >= 0)
        {
            currentName = candidate;
            return;
        }

        if (errno != EEXIST)
            break;
    }

    // errno is either the error that broke the loop or EEXIST after every candidate was taken.
    fail (describeError (errno, folder));
}

//==============================================================================
void OutputFile::fail (const juce::String& reason)
{
    // Later reasons are dropped, so the first one given is the one reported.
    if (failure.isEmpty())
        failure = reason;
}

void OutputFile::abandon()
{
    // Counts as a failure in hasFailed() without setting a reason, so getFailure() may stay empty.
    abandoned = true;
}

bool OutputFile::commit()
{
    if (handle < 0 || hasFailed())
    {
        discard();
        return false;
    }

    // sync() may fail here, and that failure is caught by hasFailed() on the next check.
    if (! synced)
        sync();

    // Under finalNameAtOnce the file already carries its final name, so only the sync matters.
    if (hasFailed() || (naming != Naming::finalNameAtOnce && ! takeFinalName()))
    {
        discard();
        return false;
    }

    // The new name itself reaches the disk too.
    ::fsync (folderHandle);

    // Set before the handle is closed, so the destructor leaves the committed file alone.
    committed = true;
    ::close (handle);
    // With the handle at -1, a later discard() does nothing.
    handle = -1;
    return true;
}

bool OutputFile::sync()
{
    if (handle < 0 || hasFailed())
        return false;

    // The data must be on the disk before the name says it is complete.
    if (::fsync (handle) != 0 && errno != EINVAL)
    {
        fail (describeError (errno, folder));
        return false;
    }

    // Only clean pages can be dropped, which they all are after the sync: the
    // read-back that follows then sees what the disk returns, not the memory
    // the writer filled.
    ::posix_fadvise (handle, 0, 0, POSIX_FADV_DONTNEED);
    synced = true;
    return true;
}

bool OutputFile::takeFinalName()
{
    // An outsider may have put something else under the partial name: that is
    // never renamed.
    if (! isStillNamed())
    {
        fail ("The unfinished output " + getFile().getFullPathName() + " was moved away");
        return false;
    }

    for (int index = 0; index < maxCandidateNames; ++index)
    {
        const auto candidate = getCandidateName (name, extension, index);
        const auto from = currentName.toRawUTF8();
        const auto to = candidate.toRawUTF8();

        // Both calls fail with EEXIST when the candidate exists, and the loop then tries the next
        // index. With "name.ext" and "name (1).ext" taken, the file becomes "name (2).ext".
        const auto result = naming == Naming::renameNoReplace
                              ? ::renameat2 (folderHandle, from, folderHandle, to, RENAME_NOREPLACE)
                              : ::linkat (folderHandle, from, folderHandle, to, 0);

        if (result == 0)
        {
            // After the link, both names lead to the file; removing the partial leaves only the
            // final one.
            if (naming == Naming::linkThenUnlink)
                ::unlinkat (folderHandle, from, 0);

            currentName = candidate;
            return true;
        }

        if (errno != EEXIST)
        {
            fail (describeError (errno, folder));
            return false;
        }
    }

    // Reached only when all maxCandidateNames candidates already exist.
    fail ("No free name for " + getCandidateName (name, extension, 0) + " in " + folder.getFullPathName());
    return false;
}

void OutputFile::discard()
{
    // Nothing is open when creation failed or after a commit or an earlier discard.
    if (handle < 0)
        return;

    if (isStillNamed())
        ::unlinkat (folderHandle, currentName.toRawUTF8(), 0);

    ::close (handle);
    handle = -1;
}

bool OutputFile::isStillNamed() const
{
    // AT_SYMLINK_NOFOLLOW compares a symlink placed at the name as itself, so it never matches the
    // created file.
    struct stat created, named;

    return ::fstat (handle, &created) == 0
        && ::fstatat (folderHandle, currentName.toRawUTF8(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && isSameFile (created, named);
}

//==============================================================================
OutputFile::Naming OutputFile::findNaming (const juce::File& folder)
{
    // The probe is a real locked partial. Its destructor discards it under whichever name it ends
    // with, which is why currentName follows the rename.
    OutputFile probe (folder, "naming", "probe");

    if (! probe.isOpen())
        return Naming::renameNoReplace;

    const auto other = makePartialName ("naming", "probe", makeToken(), NAME_MAX);
    const auto from = probe.currentName.toRawUTF8();

    if (::renameat2 (probe.folderHandle, from, probe.folderHandle, other.toRawUTF8(), RENAME_NOREPLACE) == 0)
    {
        probe.currentName = other;
        return Naming::renameNoReplace;
    }

    // Any other error means the rename exists but failed for another reason, so renameNoReplace is
    // kept.
    if (! isUnsupported (errno))
        return Naming::renameNoReplace;

    // On success the extra name is removed, and the probe keeps its own name for the destructor.
    if (::linkat (probe.folderHandle, from, probe.folderHandle, other.toRawUTF8(), 0) == 0)
    {
        ::unlinkat (probe.folderHandle, other.toRawUTF8(), 0);
        return Naming::linkThenUnlink;
    }

    // A folder without hard links (unsupported, or EMLINK) falls back to creating under the final
    // name. Any other link error keeps renameNoReplace.
    return isUnsupported (errno) || errno == EMLINK ? Naming::finalNameAtOnce : Naming::renameNoReplace;
}

void OutputFile::removeStalePartials (const juce::File& folder)
{
    auto* const folderStream = ::opendir (folder.getFullPathName().toRawUTF8());

    if (folderStream == nullptr)
        return;

    const auto folderHandle = ::dirfd (folderStream);

    while (const auto* entry = ::readdir (folderStream))
    {
        // Names that fail isPartialName are never opened.
        if (! isPartialName (juce::String (juce::CharPointer_UTF8 (entry->d_name))))
            continue;

        // O_NOFOLLOW makes a symlink fail to open, and O_NONBLOCK keeps a FIFO from blocking the
        // open.
        const auto handle = ::openat (folderHandle, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

        if (handle < 0)
            continue;

        // Only a regular file that no one holds locked, and only while the name
        // still leads to the file that was locked.
        struct stat opened, named;

        // LOCK_NB fails at once on a partial that a live OutputFile holds. A killed program's lock
        // was released along with its descriptors.
        if (::fstat (handle, &opened) == 0 && S_ISREG (opened.st_mode)
            && ::flock (handle, LOCK_EX | LOCK_NB) == 0
            && ::fstatat (folderHandle, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && isSameFile (opened, named))
            ::unlinkat (folderHandle, entry->d_name, 0);

        ::close (handle);
    }

    ::closedir (folderStream);
}

//==============================================================================
juce::String OutputFile::makePartialName (const juce::String& name, const juce::String& extension,
                                          const juce::String& token, int maxBytes)
{
    // One byte of maxBytes goes to the leading dot. For "Song", "flac" and an 8-character token,
    // the ending is 35 bytes, so with 255 the room is 219 and the whole name fits.
    const auto ending = "." + extension + "." + token + partialEnding;
    const auto room = (size_t) juce::jmax (0, maxBytes - 1 - (int) ending.getNumBytesAsUTF8());

    size_t bytes = 0;
    int characters = 0;

    for (auto c = name.getCharPointer(); ! c.isEmpty(); ++c, ++characters)
    {
        // The loop stops before the character that would exceed room, so a multi-byte character is
        // never split. With room 0 the name is dropped entirely.
        bytes += juce::CharPointer_UTF8::getBytesRequiredFor (*c);

        if (bytes > room)
            break;
    }

    return "." + name.substring (0, characters) + ending;
}

bool OutputFile::isPartialName (const juce::String& fileName)
{
    // Checks only the shape: a leading dot, the ending, then a dot and tokenLength token
    // characters before it. The name and extension are not checked.
    if (! fileName.startsWithChar ('.') || ! fileName.endsWith (partialEnding))
        return false;

    const auto rest = fileName.dropLastCharacters ((int) strlen (partialEnding));
    const auto token = rest.getLastCharacters (tokenLength);

    return rest.length() > tokenLength + 1 && rest[rest.length() - tokenLength - 1] == '.'
        && token.length() == tokenLength && token.containsOnly (tokenCharacters);
}

juce::String OutputFile::getCandidateName (const juce::String& name, const juce::String& extension, int index)
{
    // Index 2 gives "name (2).ext".
    return (index == 0 ? name : name + " (" + juce::String (index) + ")") + "." + extension;
}

juce::String OutputFile::describeError (int error, const juce::File& folder)
{
    switch (error)
    {
        case ENOSPC:
        case EDQUOT: return "The disk is full";
        case EFBIG: return "The file grew larger than " + folder.getFullPathName() + " allows";
        default: break;
    }

    return "Cannot write to " + folder.getFullPathName() + ": " + juce::String (Posix::describeError (error));
}
