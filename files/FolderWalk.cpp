#include "files/FolderWalk.h"
#include "formats/InputType.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    FileIdentity identityOf (const struct stat& info)
    {
        return { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino };
    }

    /** One folder's children as its listing gives them, hidden ones left out:
        each is a file or a folder, links followed; anything else is passed over.
    */
    class FolderListing
    {
    public:
        enum class Kind
        {
            file,
            folder,
            other
        };

        explicit FolderListing (const juce::File& folder)
        {
            const auto handle = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat info;

            if (handle < 0)
                return;

            if (::fstat (handle, &info) != 0 || (listing = ::fdopendir (handle)) == nullptr)
            {
                ::close (handle);
                return;
            }

            identity = identityOf (info);
        }

        ~FolderListing()
        {
            if (listing != nullptr)
                ::closedir (listing);
        }

        bool isOpen() const noexcept { return listing != nullptr; }

        /** Moves to the next child that is a file or a folder; false at the end. */
        bool next()
        {
            while (const auto* entry = ::readdir (listing))
            {
                if (entry->d_name[0] == '.')
                    continue;

                kind = classify (*entry);

                if (kind != Kind::other)
                {
                    name = juce::String::fromUTF8 (entry->d_name);
                    return true;
                }
            }

            return false;
        }

        FileIdentity identity;
        juce::String name;
        Kind kind = Kind::other;
        FileIdentity childIdentity;

        // True when the child may be a link, so that a folder must be checked for leading back up.
        bool mayBeLink = false;

    private:
        // The listing names regular files and folders itself; links, and file
        // systems that do not say, cost a stat.
        Kind classify (const dirent& entry)
        {
            mayBeLink = entry.d_type != DT_REG && entry.d_type != DT_DIR;

            if (entry.d_type == DT_REG)
            {
                childIdentity = { identity.device, (juce::uint64) entry.d_ino };
                return Kind::file;
            }

            if (entry.d_type == DT_DIR)
                return Kind::folder;

            struct stat info;

            if (::fstatat (::dirfd (listing), entry.d_name, &info, 0) != 0)
                return Kind::other;

            childIdentity = identityOf (info);
            return S_ISREG (info.st_mode) ? Kind::file : S_ISDIR (info.st_mode) ? Kind::folder
                                                                                : Kind::other;
        }

        DIR* listing = nullptr;
    };

    juce::String realPath (const juce::File& file)
    {
        char resolved[PATH_MAX];
        return ::realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr ? juce::String::fromUTF8 (resolved) : juce::String();
    }

    /** Whether a child of folder is a folder to look into: not a link back to
        the folder or one of the folders it lies in, which would be a loop.
    */
    bool isFolderToWalk (const FolderListing& listing, const juce::File& folder, const juce::File& child)
    {
        if (listing.kind != FolderListing::Kind::folder)
            return false;

        if (! listing.mayBeLink)
            return true;

        const auto target = realPath (child), here = realPath (folder);
        return target.isNotEmpty() && here.isNotEmpty() && target != here && ! here.startsWith (target.trimCharactersAtEnd ("/") + "/");
    }

    bool comesBefore (const juce::File& a, const juce::File& b)
    {
        const auto order = a.getFileName().compareNatural (b.getFileName());
        return order != 0 ? order < 0 : a.getFileName() < b.getFileName();
    }

    // "." and ".." are no names for the top of a mirrored tree: the folder's own name is.
    juce::String nameOfDroppedFolder (const juce::File& folder)
    {
        const auto name = folder.getFileName();
        return name != "." && name != ".." ? name : juce::File (realPath (folder)).getFileName();
    }
}

//==============================================================================
void FolderWalk::add (const juce::StringArray& paths)
{
    for (const auto& path : paths)
        queue.push_back ({ juce::File (path), {}, true, std::make_shared<std::set<FileIdentity>>(), generation });
}

bool FolderWalk::finish (const Work& work, const Step& step)
{
    if (work.generation != generation || queue.empty())
        return false;

    queue.pop_front();
    queue.insert (queue.begin(), step.folders.begin(), step.folders.end());
    return true;
}

void FolderWalk::clear()
{
    queue.clear();
    ++generation;
}

//==============================================================================
FolderWalk::Step FolderWalk::look (const FormatRegistry& registry, const Work& work)
{
    // A dropped file counts by its name alone, hidden or not; one that cannot be
    // read is listed all the same, and shown as unreadable. One look at it tells
    // a folder, by its folder bit as File::isDirectory tests it, and a file's identity.
    if (work.dropped)
    {
        struct stat info;
        const auto isFound = ::stat (work.path.getFullPathName().toRawUTF8(), &info) == 0;

        if (! isFound || (info.st_mode & S_IFDIR) == 0)
        {
            if (registry.getTypeOf (work.path) == InputType::unknown)
                return {};

            return { { { work.path, {}, isFound ? identityOf (info) : FileIdentity {} } }, {} };
        }
    }

    FolderListing listing (work.path);

    if (! listing.isOpen() || ! work.walkedFolders->insert (listing.identity).second)
        return {};

    const auto folder = work.dropped ? nameOfDroppedFolder (work.path) : work.folder;
    Step step;

    while (listing.next())
    {
        if (juce::Thread::currentThreadShouldExit())
            return {};

        const auto path = work.path.getChildFile (listing.name);

        if (isFolderToWalk (listing, work.path, path))
            step.folders.push_back ({ path, folder.isEmpty() ? listing.name : folder + "/" + listing.name,
                                      false, work.walkedFolders, work.generation });
        else if (listing.kind == FolderListing::Kind::file && registry.getTypeOf (path) != InputType::unknown)
            step.files.push_back ({ path, folder, listing.childIdentity });
    }

    std::sort (step.files.begin(), step.files.end(), [] (const Found& a, const Found& b) { return comesBefore (a.file, b.file); });
    std::sort (step.folders.begin(), step.folders.end(), [] (const Work& a, const Work& b) { return comesBefore (a.path, b.path); });
    return step;
}

bool FolderWalk::mayAddFiles (const FormatRegistry& registry, const juce::StringArray& paths, double milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    const auto timeIsUp = [deadline] { return juce::Time::getMillisecondCounterHiRes() > deadline; };
    std::vector<juce::File> folders;

    for (const auto& path : paths)
    {
        const juce::File file (path);

        if (file.isDirectory())
            folders.push_back (file);
        else if (registry.getTypeOf (file) != InputType::unknown)
            return true;

        if (timeIsUp())
            return true;
    }

    // Breadth first: files near the top are found soonest.
    std::set<FileIdentity> walked;

    for (size_t i = 0; i < folders.size(); ++i)
    {
        FolderListing listing (folders[i]);

        if (! listing.isOpen() || ! walked.insert (listing.identity).second)
            continue;

        while (listing.next())
        {
            if (timeIsUp())
                return true;

            const auto path = folders[i].getChildFile (listing.name);

            if (isFolderToWalk (listing, folders[i], path))
                folders.push_back (path);
            else if (listing.kind == FolderListing::Kind::file && registry.getTypeOf (path) != InputType::unknown)
                return true;
        }
    }

    return false;
}
