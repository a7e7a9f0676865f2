<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AdvancedPreferences</name>
    <message>
        <source>Compression of saved files</source>
        <translation>Komprimierung gespeicherter Dateien</translation>
    </message>
    <message>
        <source>Uncompressed</source>
        <translation>Unkomprimiert</translation>
    </message>
    <message>
        <source>Huffman squeeze (SQ)</source>
        <translation>Huffman squeeze (SQ)</translation>
    </message>
    <message>
        <source>LZW/1</source>
        <translation>LZW/1</translation>
    </message>
    <message>
        <source>LZW/2</source>
        <translation>LZW/2</translation>
    </message>
    <message>
        <source>LZC, 12-bit</source>
        <translation>LZC, 12 Bit</translation>
    </message>
    <message>
        <source>LZC, 16-bit</source>
        <translation>LZC, 16 Bit</translation>
    </message>
    <message>
        <source>Deflate</source>
        <translation>Deflate</translation>
    </message>
    <message>
        <source>Bzip2</source>
        <translation>Bzip2</translation>
    </message>
    <message>
        <source>ShrinkIt on an Apple II cannot read Deflate or bzip2 archives. Saving recompresses every record with the format chosen here.</source>
        <translation>ShrinkIt auf einem Apple II kann keine Deflate- oder bzip2-Archive lesen. Beim Speichern wird jeder Eintrag im hier gewählten Format neu komprimiert.</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>AppMenus</name>
    <message>
        <source>Clear Menu</source>
        <translation>Liste leeren</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;New…</source>
        <translation>&amp;Neu…</translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation>Ö&amp;ffnen…</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>S&amp;chließen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Re&amp;vert to Saved</source>
        <translation>Auf gespeicherte &amp;Fassung zurücksetzen</translation>
    </message>
    <message>
        <source>&amp;Preferences…</source>
        <translation>&amp;Einstellungen…</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Archive</source>
        <translation>&amp;Archiv</translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation>&amp;Vorschau</translation>
    </message>
    <message>
        <source>More &amp;Info</source>
        <translation>Weitere &amp;Informationen</translation>
    </message>
    <message>
        <source>&amp;Export Text File…</source>
        <translation>Textdatei &amp;exportieren…</translation>
    </message>
    <message>
        <source>&amp;Find</source>
        <translation>&amp;Suchen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Quillane &amp;Help</source>
        <translation>Quillane-&amp;Hilfe</translation>
    </message>
    <message>
        <source>Show &amp;Log</source>
        <translation>&amp;Protokoll anzeigen</translation>
    </message>
    <message>
        <source>&amp;Clear Log</source>
        <translation>Protokoll &amp;leeren</translation>
    </message>
</context>
<context>
    <name>AttributesWindow</name>
    <message>
        <source>File Attributes</source>
        <translation>Dateiattribute</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Pfad:</translation>
    </message>
    <message>
        <source>File type:</source>
        <translation>Dateityp:</translation>
    </message>
    <message>
        <source>Aux type: $</source>
        <translation>Aux-Typ: $</translation>
    </message>
    <message>
        <source>Access</source>
        <translation>Zugriff</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Lesen</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Schreiben</translation>
    </message>
    <message>
        <source>Invisible</source>
        <translation>Unsichtbar</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>Sicherung</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Destroy</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
</context>
<context>
    <name>AttributesWindowController</name>
    <message>
        <source>mixed</source>
        <translation>gemischt</translation>
    </message>
</context>
<context>
    <name>CleanPanel</name>
    <message>
        <source>Clean</source>
        <translation>Bereinigen</translation>
    </message>
    <message>
        <source>Removing archive attributes. Press Escape to stop.</source>
        <translation>Archivattribute werden entfernt. Zum Anhalten Esc drücken.</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
</context>
<context>
    <name>GeneralPreferences</name>
    <message>
        <source>Name for new archives:</source>
        <translation>Name für neue Archive:</translation>
    </message>
    <message>
        <source>Automatically named archives are this name, a number and .nxa</source>
        <translation>Automatisch benannte Archive heißen so, gefolgt von einer Nummer und .nxa</translation>
    </message>
    <message>
        <source>New archives may replace an existing file</source>
        <translation>Neue Archive dürfen eine vorhandene Datei ersetzen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>MoreFileInfoWindow</name>
    <message>
        <source>More Info</source>
        <translation>Weitere Informationen</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Archived:</source>
        <translation>Archiviert:</translation>
    </message>
    <message>
        <source>File system:</source>
        <translation>Dateisystem:</translation>
    </message>
    <message>
        <source>Description:</source>
        <translation>Beschreibung:</translation>
    </message>
</context>
<context>
    <name>NUPreferences</name>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Panes</source>
        <translation>Bereiche</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Erweitert</translation>
    </message>
</context>
<context>
    <name>NUWindow</name>
    <message>
        <source>Untitled[*]</source>
        <translation>Unbenannt[*]</translation>
    </message>
    <message>
        <source>Search file names</source>
        <translation>Dateinamen suchen</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>0 KiB</source>
        <translation>0 KiB</translation>
    </message>
</context>
<context>
    <name>PreviewWindow</name>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Colour</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Monochrome</source>
        <translation>Monochrom</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Put the picture on the clipboard</source>
        <translation>Bild in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Export Image…</source>
        <translation>Bild exportieren…</translation>
    </message>
    <message>
        <source>Save the picture as a PNG file</source>
        <translation>Bild als PNG-Datei speichern</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Hex</source>
        <translation>Hex</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Archive manager for Apple II NuFX (ShrinkIt) archives</source>
        <translation>Archivverwaltung für NuFX-Archive (ShrinkIt) des Apple II</translation>
    </message>
    <message>
        <source>Open ARCHIVE, open its first folder, save a PNG of the window to FILE and quit.</source>
        <translation>ARCHIV und seinen ersten Ordner öffnen, ein PNG des Fensters in DATEI speichern und beenden.</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>DATEI</translation>
    </message>
    <message>
        <source>Archives to open.</source>
        <translation>Zu öffnende Archive.</translation>
    </message>
    <message>
        <source>[ARCHIVE...]</source>
        <translation>[ARCHIV…]</translation>
    </message>
</context>
</TS>
