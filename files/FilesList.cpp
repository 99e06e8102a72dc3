#include "files/FilesList.h"

int FilesListModel::getNumRows()
{
    return filesModel->size();
}

void FilesListModel::paintRowBackground (juce::Graphics&, int, int, int, bool) {}
void FilesListModel::paintCell (juce::Graphics&, int, int, int, int, bool) {}

FilesList::FilesList()
{
    table.setVisible (true);
    addChildComponent (table);
    table.setModel (&model);
    filesModel->addChangeListener (this);
}

FilesList::~FilesList()
{
    filesModel->removeChangeListener (this);
}

void FilesList::resized()
{
    table.setBounds (getLocalBounds());
}

void FilesList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    table.updateContent();
    repaint();
}

void FilesList::timerCallback() {}
