#pragma once

class QComboBox;

// The two browse buttons that fill a folder box from the file-open dialog:
// the main window's default save folder and the action dialog's selected
// folder.
enum class FolderChooser { SaveFolder, RandomFileFolder };

// Asks for a file in the wanted folder and puts the folder part of the chosen
// path, with its closing "/", into the box, the chooser's start-folder
// setting and the box's history. Cancel changes nothing.
void BrowseForFolder(FolderChooser chooser, QComboBox* box);
