#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** One output file, from its creation until it carries its final name or is gone.

    An output is written under a hidden partial name of its own in the
    destination folder, ".name.ext.token.qenConverter-partial": hidden so that
    file managers and "*.ext" patterns pass it by, with the final extension
    inside the name so that nothing takes it for audio, the source's name
    (shortened to fit the file system's limit) so that a person can tell what
    it was, and a random token so that it is unique. It is created exclusively,
    in the destination folder itself, so that the last step is a rename within
    one file system, and it stays locked (flock) while this object lives.

    Only a complete file takes a final name: sync() puts the data on the disk and
    drops it from the page cache, so that the engine can read back what the disk
    holds through getDescriptor() before anything is named; commit() (which
    syncs first when that has not been done) then gives the partial the first free name of "name.ext", "name (1).ext", ... by a rename
    that never replaces anything (renameat2 with RENAME_NOREPLACE, or link then
    unlink where the file system has no such rename). So whatever ends the
    program, no file under a final name is ever incomplete: at most the hidden
    partial is left, which removeStalePartials() takes away later. Where a file
    system offers neither, the output is created exclusively under its final name
    from the start, as the only safe choice left.

    The contract between the engine, the output stream and any writer:
    - The engine creates the OutputFile before the writer and deletes the writer
      before it settles the file, so this object outlives the writer and its
      stream.
    - Whatever writes the file, OutputFileStream for JUCE's writers or a child
      process given getDescriptor() as its standard output, calls fail() with a
      reason a person can read when the file cannot be completed: a write that
      failed, an encoder that exited with a non-zero status. The first reason
      is kept; the file list shows it.
    - A writer has finished when it has been deleted: JUCE's writers complete
      their headers in their destructors; a writer that runs a child process
      waits for it there and calls fail() unless it exited with 0. When a write
      to the writer fails, the engine deletes it at once and only then adds a
      reason of its own, so that the writer's reason comes first. A writer whose
      file isAbandoned() must not wait for any work: it ends its child (a signal,
      then reaping it) and returns at once; the stream drops every further write.
    - Then the engine calls commit(), which gives the file its final name unless
      it has failed, or discard(), which removes it. A file deleted without
      either is discarded: an interrupted output dies with the program.

    All of this happens on one thread at a time: the engine's thread while a batch
    runs, the message thread while none does.
*/
class OutputFile
{
public:
    /** How the folder's file system lets a finished file take its final name. */
    enum class Naming
    {
        renameNoReplace, // renameat2 with RENAME_NOREPLACE
        linkThenUnlink,  // a hard link under the final name, then the partial name removed
        finalNameAtOnce  // neither: the file is created under its final name
    };

    /** Creates the output of name.extension in folder; see isOpen() and getFailure(). */
    OutputFile (const juce::File& folder, const juce::String& name, const juce::String& extension,
                Naming naming = Naming::renameNoReplace);

    /** Discards the file unless it has been committed. */
    ~OutputFile();

    /** True when the file was created and can be written. */
    bool isOpen() const noexcept { return handle >= 0; }

    /** The open file (for reading and writing, and seekable); it stays owned by
        this object. A child process may be given a duplicate of it.
    */
    int getDescriptor() const noexcept { return handle; }

    /** The file under its current name: the partial, or the final name once committed. */
    juce::File getFile() const;

    const juce::File& getFolder() const noexcept { return folder; }

    //==============================================================================
    /** Marks the file as one that cannot be completed; the first reason is kept. */
    void fail (const juce::String& reason);

    /** Marks the file as given up by the application (it is quitting, or its entry
        was removed): its writer must stop at once rather than finish.
    */
    void abandon();

    bool hasFailed() const noexcept { return failure.isNotEmpty() || abandoned; }
    bool isAbandoned() const noexcept { return abandoned; }
    const juce::String& getFailure() const noexcept { return failure; }

    //==============================================================================
    /** Syncs the data, then asks the system to drop the file's pages from its
        cache, so that a read that follows comes from the disk (where the file
        system keeps no such cache, as on tmpfs, it comes from memory). False
        when the file failed before or fails now.
    */
    bool sync();

    /** Syncs the data unless sync() has, then gives the file the first free
        final name. False when the file failed before or fails now; it is then
        removed.
    */
    bool commit();

    /** Removes the file, but only while its name still leads to the file created here. */
    void discard();

    //==============================================================================
    /** How the file system of folder lets a file take its final name, tried with a
        partial of its own; renameNoReplace where it cannot be told.
    */
    static Naming findNaming (const juce::File& folder);

    /** Removes the partials of ours in folder that no one holds: the leftovers of a
        program that was killed. Nothing else in the folder is touched.
    */
    static void removeStalePartials (const juce::File& folder);

    /** The partial name for name.extension with token, shortened to at most maxBytes
        bytes of UTF-8 by cutting the name, never within a character.
    */
    static juce::String makePartialName (const juce::String& name, const juce::String& extension,
                                         const juce::String& token, int maxBytes);

    /** True for a name that makePartialName() makes. */
    static bool isPartialName (const juce::String& fileName);

    /** The candidate final name number index: "name.ext" for 0, otherwise "name (index).ext". */
    static juce::String getCandidateName (const juce::String& name, const juce::String& extension, int index);

    /** What a failed system call on a file in folder means to a person: "The disk is
        full", or "Cannot write to <folder>: permission denied".
    */
    static juce::String describeError (int error, const juce::File& folder);

private:
    void createPartial();
    void createUnderFinalName();
    bool takeFinalName();
    bool isStillNamed() const;

    const juce::File folder;
    const juce::String name, extension;
    const Naming naming;
    int folderHandle = -1;
    int handle = -1;
    juce::String currentName;
    juce::String failure;
    bool abandoned = false;
    bool committed = false;
    bool synced = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputFile)
};
