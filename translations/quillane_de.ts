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
    <name>AppDelegate</name>
    <message>
        <source>NuFX archives (%1);;All files (*)</source>
        <translation>NuFX-Archive (%1);;Alle Dateien (*)</translation>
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
        <translation>&amp;Öffnen…</translation>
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
        <translation>Gespeicherte Fassung &amp;wiederherstellen</translation>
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
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Alles auswählen</translation>
    </message>
    <message>
        <source>&amp;About Quillane</source>
        <translation>&amp;Über Quillane</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Quillane %1&lt;/h3&gt;&lt;p&gt;An archive manager for Apple II ShrinkIt (NuFX) archives.&lt;/p&gt;&lt;p&gt;Licensed under the Apache License, Version 2.0.&lt;/p&gt;&lt;p&gt;Reads and writes archives with NufxLib.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Quillane %1&lt;/h3&gt;&lt;p&gt;Ein Archivmanager für ShrinkIt-Archive (NuFX) des Apple II.&lt;/p&gt;&lt;p&gt;Lizenziert unter der Apache-Lizenz, Version 2.0.&lt;/p&gt;&lt;p&gt;Liest und schreibt Archive mit NufxLib.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About Quillane</source>
        <translation>Über Quillane</translation>
    </message>
</context>
<context>
    <name>ArchiveTreeModel</name>
    <message>
        <source>Damaged</source>
        <translation>Beschädigt</translation>
    </message>
    <message>
        <source>Damaged: %1</source>
        <translation>Beschädigt: %1</translation>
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
    <name>DamagedArchive</name>
    <message>
        <source>Save Intact Records As</source>
        <translation>Unbeschädigte Einträge speichern unter</translation>
    </message>
    <message>
        <source>Extract Damaged Data Into</source>
        <translation>Beschädigte Daten entpacken nach</translation>
    </message>
    <message>
        <source>Save Intact Records As…</source>
        <translation>Unbeschädigte Einträge speichern unter…</translation>
    </message>
    <message>
        <source>Damaged: %1.
The record starts at byte %2 of the archive.</source>
        <translation>Beschädigt: %1.
Der Eintrag beginnt bei Byte %2 des Archivs.</translation>
    </message>
    <message>
        <source>

Its data still expands, but does not match its check: it can be extracted as “%1%2” to see what is left of it. It is never saved as if it were intact.</source>
        <translation>

Seine Daten lassen sich noch entpacken, stimmen aber nicht mit ihrer Prüfsumme überein: Sie können als „%1%2“ entpackt werden, um zu sehen, was davon übrig ist. Sie werden nie so gespeichert, als wären sie unbeschädigt.</translation>
    </message>
    <message>
        <source>

Nothing of it can be read.</source>
        <translation>

Nichts davon ist lesbar.</translation>
    </message>
    <message>
        <source>%1 More Info</source>
        <translation>%1 – Weitere Informationen</translation>
    </message>
    <message>
        <source>“%1” is damaged</source>
        <translation>„%1“ ist beschädigt</translation>
    </message>
    <message>
        <source>Extract Damaged Data…</source>
        <translation>Beschädigte Daten entpacken…</translation>
    </message>
    <message>
        <source>data fork</source>
        <translation>Datenzweig</translation>
    </message>
    <message>
        <source>resource fork</source>
        <translation>Ressourcenzweig</translation>
    </message>
    <message>
        <source>disk image</source>
        <translation>Disk-Image</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 und %2</translation>
    </message>
    <message>
        <source>

The archive holds only its first %1 bytes: it lacks its %2. What comes before the cut, its %3, is whole and can be extracted as “%4%5”. It is never saved as if it were intact.</source>
        <translation>

Das Archiv enthält nur die ersten %1 Bytes des Eintrags: ihm fehlt sein %2. Was vor dem Schnitt liegt, sein %3, ist vollständig und kann als „%4%5“ extrahiert werden. Es wird nie gespeichert, als wäre es intakt.</translation>
    </message>
    <message>
        <source>

Its %1 cannot be read. Its %2 is whole and can be extracted as “%3%4”. It is never saved as if it were intact.</source>
        <translation>

Sein %1 ist nicht lesbar. Sein %2 ist vollständig und kann als „%3%4“ extrahiert werden. Es wird nie gespeichert, als wäre es intakt.</translation>
    </message>
</context>
<context>
    <name>EntryColumns</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Aux Type</source>
        <translation>Aux-Typ</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Erstellt</translation>
    </message>
    <message>
        <source>File System</source>
        <translation>Dateisystem</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Access</source>
        <translation>Zugriff</translation>
    </message>
    <message>
        <source>Packed</source>
        <translation>Gepackt</translation>
    </message>
    <message>
        <source>Ratio</source>
        <translation>Anteil</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Kommentar</translation>
    </message>
</context>
<context>
    <name>EntryCommands</name>
    <message>
        <source>Export Text File</source>
        <translation>Textdatei exportieren</translation>
    </message>
</context>
<context>
    <name>EntryDetails</name>
    <message>
        <source>Format %1</source>
        <translation>Format %1</translation>
    </message>
</context>
<context>
    <name>FileListModel</name>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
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
    <name>Messages</name>
    <message>
        <source>The file “%1” couldn’t be opened because there is no such file.</source>
        <translation>Die Datei „%1“ konnte nicht geöffnet werden, weil es sie nicht gibt.</translation>
    </message>
    <message>
        <source>No such file: %1</source>
        <translation>Datei nicht vorhanden: %1</translation>
    </message>
    <message>
        <source>The file “%1” couldn’t be opened.</source>
        <translation>Die Datei „%1“ konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>%1 is a folder, not an archive</source>
        <translation>%1 ist ein Ordner, kein Archiv</translation>
    </message>
    <message>
        <source>The archive could not be opened.</source>
        <translation>Das Archiv konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>No work folder could be made in %1</source>
        <translation>In %1 konnte kein Arbeitsordner angelegt werden</translation>
    </message>
    <message>
        <source>The work folder %1 is missing</source>
        <translation>Der Arbeitsordner %1 fehlt</translation>
    </message>
    <message>
        <source>The archive “%1” could not be opened completely</source>
        <translation>Das Archiv „%1“ konnte nicht vollständig geöffnet werden</translation>
    </message>
    <message>
        <source>The archive may be damaged.</source>
        <translation>Das Archiv ist möglicherweise beschädigt.</translation>
    </message>
    <message>
        <source>The opening was cancelled.</source>
        <translation>Das Öffnen wurde abgebrochen.</translation>
    </message>
    <message>
        <source>It was stopped before every record was in the work folder.</source>
        <translation>Es wurde angehalten, bevor alle Einträge im Arbeitsordner waren.</translation>
    </message>
    <message>
        <source>The archive “%1” couldn’t be opened because there isn’t enough space.</source>
        <translation>Das Archiv „%1“ konnte wegen Platzmangels nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Its files need %1 in the work folder %2, where %3 are free</source>
        <translation>Seine Dateien brauchen %1 im Arbeitsordner %2, dort sind %3 frei</translation>
    </message>
    <message>
        <source>Free some space there, or set TMPDIR to a folder on a disk with more room.</source>
        <translation>Schaffen Sie dort Platz, oder setzen Sie TMPDIR auf einen Ordner auf einem Datenträger mit mehr Platz.</translation>
    </message>
    <message>
        <source>The archive “%1” couldn’t be opened because there isn’t enough memory.</source>
        <translation>Das Archiv „%1“ konnte wegen Speichermangels nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>A record is larger than the memory Quillane may use</source>
        <translation>Ein Eintrag ist größer als der Speicher, den Quillane nutzen darf</translation>
    </message>
    <message>
        <source>Close other programs, or raise the memory limit.</source>
        <translation>Schließen Sie andere Programme, oder erhöhen Sie die Speichergrenze.</translation>
    </message>
    <message>
        <source>The file resides on a volume that is read only.</source>
        <translation>Die Datei liegt auf einem schreibgeschützten Datenträger.</translation>
    </message>
    <message>
        <source>Copy the file to a writable volume and try again.</source>
        <translation>Kopieren Sie die Datei auf einen beschreibbaren Datenträger, und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The temporary work file required by NuFX could not be created.</source>
        <translation>Die temporäre Arbeitsdatei, die NuFX benötigt, konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Nufx Error:%1</source>
        <translation>NufxLib-Fehler: %1</translation>
    </message>
    <message>
        <source>The Binary II archive is damaged.</source>
        <translation>Das Binary-II-Archiv ist beschädigt.</translation>
    </message>
    <message>
        <source>“%1” is not a NuFX archive</source>
        <translation>„%1“ ist kein NuFX-Archiv</translation>
    </message>
    <message>
        <source>No NuFX master header or record was found in it.</source>
        <translation>Darin wurde weder ein NuFX-Hauptkopf noch ein Eintrag gefunden.</translation>
    </message>
    <message>
        <source>The file “%1” couldn’t be read.</source>
        <translation>Die Datei „%1“ konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The damaged archive “%1” could not be read.</source>
        <translation>Das beschädigte Archiv „%1“ konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>No temporary copy could be made: %1</source>
        <translation>Es konnte keine temporäre Kopie angelegt werden: %1</translation>
    </message>
    <message>
        <source>Its temporary copy could not be written: %1</source>
        <translation>Seine temporäre Kopie konnte nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>The file couldn’t be saved because the volume is read-only.</source>
        <translation>Die Datei konnte nicht gespeichert werden, weil der Datenträger schreibgeschützt ist.</translation>
    </message>
    <message>
        <source>Try saving the file to a writable volume.</source>
        <translation>Speichern Sie die Datei auf einem beschreibbaren Datenträger.</translation>
    </message>
    <message>
        <source>The file already exists at the selected destination.</source>
        <translation>Am gewählten Ziel gibt es die Datei bereits.</translation>
    </message>
    <message>
        <source>Your preference is not to overwrite existing files.Use the General Preferences Window to change it.</source>
        <translation>Laut Ihren Einstellungen werden vorhandene Dateien nicht überschrieben. Das lässt sich in den Einstellungen unter „Allgemein“ ändern.</translation>
    </message>
    <message>
        <source>The archive “%1” could not be saved</source>
        <translation>Das Archiv „%1“ konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>The archive on disk was not changed.</source>
        <translation>Das Archiv auf dem Datenträger blieb unverändert.</translation>
    </message>
    <message>
        <source>The save of “%1” was cancelled</source>
        <translation>Das Speichern von „%1“ wurde abgebrochen</translation>
    </message>
    <message>
        <source>It was stopped before the new archive was complete.</source>
        <translation>Es wurde angehalten, bevor das neue Archiv vollständig war.</translation>
    </message>
    <message>
        <source>Another program replaced the archive during this save</source>
        <translation>Ein anderes Programm hat das Archiv während des Speicherns ersetzt</translation>
    </message>
    <message>
        <source>The document has no file to be saved to</source>
        <translation>Das Dokument hat keine Datei, in die es gespeichert werden kann</translation>
    </message>
    <message>
        <source>The archive was opened read-only</source>
        <translation>Das Archiv wurde schreibgeschützt geöffnet</translation>
    </message>
    <message>
        <source>Its work folder %1 is missing</source>
        <translation>Sein Arbeitsordner %1 fehlt</translation>
    </message>
    <message>
        <source>Its work folder %1 cannot be read</source>
        <translation>Sein Arbeitsordner %1 ist nicht lesbar</translation>
    </message>
    <message>
        <source>These files are too deep in its work folder to be read (longer paths than the system allows): %1</source>
        <translation>Diese Dateien liegen zu tief in seinem Arbeitsordner, um gelesen zu werden (längere Pfade, als das System erlaubt): %1</translation>
    </message>
    <message>
        <source>The folder %1 does not exist</source>
        <translation>Den Ordner %1 gibt es nicht</translation>
    </message>
    <message>
        <source>The folder %1 is not writable</source>
        <translation>Der Ordner %1 ist nicht beschreibbar</translation>
    </message>
    <message>
        <source>%1 is a folder</source>
        <translation>%1 ist ein Ordner</translation>
    </message>
    <message>
        <source>The working copy could not be made: %1</source>
        <translation>Die Arbeitskopie konnte nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>It holds no files, and an archive without records cannot be written</source>
        <translation>Es enthält keine Dateien, und ein Archiv ohne Einträge kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>This file cannot be added: %1</source>
        <translation>Diese Datei kann nicht hinzugefügt werden: %1</translation>
    </message>
    <message>
        <source>These files cannot be added: %1</source>
        <translation>Diese Dateien können nicht hinzugefügt werden: %1</translation>
    </message>
    <message>
        <source>The library wrote no archive</source>
        <translation>Die Bibliothek hat kein Archiv geschrieben</translation>
    </message>
    <message>
        <source>The new archive could not be written to disk: %1</source>
        <translation>Das neue Archiv konnte nicht auf den Datenträger geschrieben werden: %1</translation>
    </message>
    <message>
        <source>The new archive could not replace the old one: %1</source>
        <translation>Das neue Archiv konnte das alte nicht ersetzen: %1</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; cannot be stored in a NuFX archive.</source>
        <translation>Der Name „%1“ kann nicht in einem NuFX-Archiv gespeichert werden.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is larger than a NuFX thread can hold.</source>
        <translation>Die Datei „%1“ ist größer, als ein NuFX-Thread fassen kann.</translation>
    </message>
    <message>
        <source>The disk image &quot;%1&quot; cannot have a resource fork.</source>
        <translation>Das Disk-Image „%1“ kann keinen Resource Fork haben.</translation>
    </message>
    <message>
        <source>The comment cannot be written in Mac OS Roman.</source>
        <translation>Der Kommentar lässt sich nicht in Mac OS Roman schreiben.</translation>
    </message>
    <message>
        <source>The archive may be damaged; its temporary file is kept beside it.</source>
        <translation>Das Archiv ist möglicherweise beschädigt; seine temporäre Datei bleibt daneben erhalten.</translation>
    </message>
    <message>
        <source>The archive could not be replaced; its temporary file is kept beside it.</source>
        <translation>Das Archiv konnte nicht ersetzt werden; seine temporäre Datei bleibt daneben erhalten.</translation>
    </message>
    <message>
        <source>The changes were not written; the archive is unchanged.</source>
        <translation>Die Änderungen wurden nicht geschrieben; das Archiv ist unverändert.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; could not be read.</source>
        <translation>Die Datei „%1“ konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>It is not a regular file.</source>
        <translation>Sie ist keine gewöhnliche Datei.</translation>
    </message>
    <message>
        <source>The damaged archive itself cannot be the new archive.</source>
        <translation>Das beschädigte Archiv selbst kann nicht das neue Archiv sein.</translation>
    </message>
    <message>
        <source>Choose another name: the damaged file is never written.</source>
        <translation>Wählen Sie einen anderen Namen: In die beschädigte Datei wird nie geschrieben.</translation>
    </message>
    <message>
        <source>The damaged data of “%1” could not be extracted.</source>
        <translation>Die beschädigten Daten von „%1“ konnten nicht entpackt werden.</translation>
    </message>
    <message>
        <source>Its data cannot be expanded at all.</source>
        <translation>Seine Daten lassen sich überhaupt nicht entpacken.</translation>
    </message>
    <message>
        <source>The archive has changed since it was opened.</source>
        <translation>Das Archiv hat sich seit dem Öffnen verändert.</translation>
    </message>
    <message>
        <source>Its data cannot be expanded.</source>
        <translation>Seine Daten lassen sich nicht entpacken.</translation>
    </message>
    <message>
        <source>The intact records could not be saved as “%1”.</source>
        <translation>Die unbeschädigten Einträge konnten nicht als „%1“ gespeichert werden.</translation>
    </message>
    <message>
        <source>This archive is damaged: %1 of %2 records could be read. It was opened read-only.</source>
        <translation>Dieses Archiv ist beschädigt: %1 von %2 Einträgen konnten gelesen werden. Es wurde schreibgeschützt geöffnet.</translation>
    </message>
    <message>
        <source>This file holds %1 archives joined one after the other: all %2 records are shown. It was opened read-only.</source>
        <translation>Diese Datei enthält %1 aneinandergehängte Archive: alle %2 Einträge werden gezeigt. Sie wurde schreibgeschützt geöffnet.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; could not be created.</source>
        <translation>Die Datei „%1“ konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>A folder of that name is in the way.</source>
        <translation>Ein Ordner mit diesem Namen ist im Weg.</translation>
    </message>
    <message>
        <source>The destination cannot be written.</source>
        <translation>Das Ziel ist nicht beschreibbar.</translation>
    </message>
    <message>
        <source>The source is a folder.</source>
        <translation>Die Quelle ist ein Ordner.</translation>
    </message>
    <message>
        <source>The source cannot be read.</source>
        <translation>Die Quelle ist nicht lesbar.</translation>
    </message>
    <message>
        <source>The file could not be read from the disk image.</source>
        <translation>Die Datei konnte nicht aus dem Disk-Image gelesen werden.</translation>
    </message>
    <message>
        <source>No work folder could be made</source>
        <translation>Es konnte kein Arbeitsordner angelegt werden</translation>
    </message>
    <message>
        <source>The picture is empty.</source>
        <translation>Das Bild ist leer.</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Undo %1</source>
        <translation>Rückgängig: %1</translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation>Wiederholen: %1</translation>
    </message>
    <message>
        <source>Add %1 Item</source>
        <translation>%1 Eintrag hinzufügen</translation>
    </message>
    <message>
        <source>Add %1 Items</source>
        <translation>%1 Einträge hinzufügen</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Verschieben</translation>
    </message>
    <message>
        <source>Move %1 Items</source>
        <translation>%1 Einträge verschieben</translation>
    </message>
    <message>
        <source>Copy %1 Item</source>
        <translation>%1 Eintrag kopieren</translation>
    </message>
    <message>
        <source>Copy %1 Items</source>
        <translation>%1 Einträge kopieren</translation>
    </message>
    <message>
        <source>Remove %1 Item</source>
        <translation>%1 Eintrag entfernen</translation>
    </message>
    <message>
        <source>Remove %1 Items</source>
        <translation>%1 Einträge entfernen</translation>
    </message>
    <message>
        <source>Add Disk Image</source>
        <translation>Disk-Image hinzufügen</translation>
    </message>
    <message>
        <source>Edit Attributes</source>
        <translation>Attribute bearbeiten</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Clean</source>
        <translation>Bereinigen</translation>
    </message>
    <message>
        <source>The edit could not be undone completely.</source>
        <translation>Die Änderung konnte nicht vollständig rückgängig gemacht werden.</translation>
    </message>
    <message>
        <source>The edit could not be redone completely.</source>
        <translation>Die Änderung konnte nicht vollständig wiederholt werden.</translation>
    </message>
    <message>
        <source>Some files were changed or removed since; the log names them.</source>
        <translation>Einige Dateien wurden seither geändert oder entfernt; das Protokoll nennt sie.</translation>
    </message>
    <message>
        <source>The archive could not be read completely.</source>
        <translation>Das Archiv konnte nicht vollständig gelesen werden.</translation>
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
    <message>
        <source>Storage type:</source>
        <translation>Speicherart:</translation>
    </message>
    <message>
        <source>Data fork:</source>
        <translation>Datenzweig:</translation>
    </message>
    <message>
        <source>Resource fork:</source>
        <translation>Ressourcenzweig:</translation>
    </message>
    <message>
        <source>Compression:</source>
        <translation>Kompression:</translation>
    </message>
    <message>
        <source>Comment:</source>
        <translation>Kommentar:</translation>
    </message>
</context>
<context>
    <name>MoreFileInfoWindowController</name>
    <message>
        <source>Reserved</source>
        <translation>Reserviert</translation>
    </message>
    <message>
        <source>%1 More Info</source>
        <translation>%1 – Weitere Informationen</translation>
    </message>
    <message>
        <source>Not recorded</source>
        <translation>Nicht vermerkt</translation>
    </message>
    <message>
        <source>No description available</source>
        <translation>Keine Beschreibung vorhanden</translation>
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
    <name>PreviewWindowController</name>
    <message>
        <source>Export Image</source>
        <translation>Bild exportieren</translation>
    </message>
    <message>
        <source>PNG images (%1)</source>
        <translation>PNG-Bilder (%1)</translation>
    </message>
</context>
<context>
    <name>WindowTexts</name>
    <message>
        <source>1 file, %1 KiB</source>
        <translation>1 Datei, %1 KiB</translation>
    </message>
    <message>
        <source>%1 files, %2 KiB</source>
        <translation>%1 Dateien, %2 KiB</translation>
    </message>
    <message>
        <source>No preview for %1 files</source>
        <translation>Keine Vorschau für %1-Dateien</translation>
    </message>
    <message>
        <source>(read-only)</source>
        <translation>(schreibgeschützt)</translation>
    </message>
    <message>
        <source>%1[*] — Quillane</source>
        <translation>%1[*] — Quillane</translation>
    </message>
    <message numerus="yes">
        <source>%n selected, %1 KiB</source>
        <translation>
            <numerusform>%n ausgewählt, %1 KiB</numerusform>
            <numerusform>%n ausgewählt, %1 KiB</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of %1 shown</source>
        <translation>
            <numerusform>%n von %1 angezeigt</numerusform>
            <numerusform>%n von %1 angezeigt</numerusform>
        </translation>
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
<context>
    <name>quillane::app::AppDelegate</name>
    <message>
        <source>Sorry, this program requires Qt %1.%2 or later</source>
        <translation>Dieses Programm benötigt leider Qt %1.%2 oder neuer</translation>
    </message>
    <message>
        <source>You are running %1</source>
        <translation>Installiert ist %1</translation>
    </message>
    <message>
        <source>New Archive</source>
        <translation>Neues Archiv</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Anlegen</translation>
    </message>
    <message>
        <source>Open Archive</source>
        <translation>Archiv öffnen</translation>
    </message>
</context>
<context>
    <name>quillane::app::ArchiveTreeModel</name>
    <message>
        <source>Disk %1k</source>
        <translation>Disk %1k</translation>
    </message>
</context>
<context>
    <name>quillane::app::AttributesWindowController</name>
    <message>
        <source>File Attributes of &quot;%1&quot;</source>
        <translation>Dateiattribute von „%1“</translation>
    </message>
    <message>
        <source>File Attributes of %1 files</source>
        <translation>Dateiattribute von %1 Dateien</translation>
    </message>
    <message>
        <source>mixed</source>
        <translation>gemischt</translation>
    </message>
    <message>
        <source>Type to search</source>
        <translation>Zum Suchen tippen</translation>
    </message>
</context>
<context>
    <name>quillane::app::BackgroundTask</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cancelling…</source>
        <translation>Wird abgebrochen…</translation>
    </message>
</context>
<context>
    <name>quillane::app::CleanWindowController</name>
    <message>
        <source>Clean</source>
        <translation>Bereinigen</translation>
    </message>
    <message>
        <source>Clean…</source>
        <translation>Bereinigen…</translation>
    </message>
</context>
<context>
    <name>quillane::app::DocumentController</name>
    <message>
        <source>The archive “%1” could not be opened</source>
        <translation>Das Archiv „%1“ konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Opening “%1”…</source>
        <translation>„%1“ wird geöffnet…</translation>
    </message>
</context>
<context>
    <name>quillane::app::EditingController</name>
    <message>
        <source>Add Disk Image</source>
        <translation>Disk-Image hinzufügen</translation>
    </message>
    <message>
        <source>Disk images (%1)</source>
        <translation>Disk-Images (%1)</translation>
    </message>
    <message>
        <source>Edit Attributes…</source>
        <translation>Attribute bearbeiten…</translation>
    </message>
    <message>
        <source>More Info…</source>
        <translation>Weitere Informationen…</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Add Disk Image…</source>
        <translation>Disk-Image hinzufügen…</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>E&amp;xtract…</source>
        <translation>En&amp;tpacken…</translation>
    </message>
    <message>
        <source>Extract &amp;All…</source>
        <translation>&amp;Alles entpacken…</translation>
    </message>
    <message>
        <source>Edit A&amp;ttributes…</source>
        <translation>Attri&amp;bute bearbeiten…</translation>
    </message>
    <message>
        <source>Add &amp;Disk Image…</source>
        <translation>&amp;Disk-Image hinzufügen…</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>Ent&amp;fernen</translation>
    </message>
    <message>
        <source>The edit could not be undone completely.</source>
        <translation>Die Änderung konnte nicht vollständig rückgängig gemacht werden.</translation>
    </message>
    <message>
        <source>Some entries could not be put back; the log names them.</source>
        <translation>Einige Einträge konnten nicht wiederhergestellt werden; das Protokoll nennt sie.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The edit could not be redone completely.</source>
        <translation>Die Änderung konnte nicht vollständig wiederholt werden.</translation>
    </message>
    <message>
        <source>Duplicates exist at the drop location.</source>
        <translation>Am Ablageort gibt es bereits Einträge mit demselben Namen.</translation>
    </message>
    <message>
        <source>Replaced items cannot be restored.</source>
        <translation>Ersetzte Einträge lassen sich nicht wiederherstellen.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Files inside disk images are read-only</source>
        <translation>Dateien in Disk-Images sind schreibgeschützt</translation>
    </message>
    <message>
        <source>Extract</source>
        <translation>Entpacken</translation>
    </message>
    <message>
        <source>Extract All</source>
        <translation>Alles entpacken</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Add Files</source>
        <translation>Dateien hinzufügen</translation>
    </message>
    <message>
        <source>The comment cannot be stored</source>
        <translation>Der Kommentar kann nicht gespeichert werden</translation>
    </message>
    <message>
        <source>An archive holds comments in the Apple character set (Mac OS Roman), which lacks some of its characters.</source>
        <translation>Ein Archiv speichert Kommentare im Apple-Zeichensatz (Mac OS Roman), dem einige seiner Zeichen fehlen.</translation>
    </message>
    <message>
        <source>The comment could not be written</source>
        <translation>Der Kommentar konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>The file in the work folder could not be changed.</source>
        <translation>Die Datei im Arbeitsordner konnte nicht geändert werden.</translation>
    </message>
    <message>
        <source>1 item</source>
        <translation>1 Objekt</translation>
    </message>
    <message>
        <source>%1 items</source>
        <translation>%1 Objekte</translation>
    </message>
    <message>
        <source>A folder named “%1” is already here.</source>
        <translation>Hier gibt es schon einen Ordner namens „%1“.</translation>
    </message>
    <message>
        <source>A file named “%1” is already here.</source>
        <translation>Hier gibt es schon eine Datei namens „%1“.</translation>
    </message>
    <message>
        <source>Replace it with the one you are adding, skip the one you are adding, or keep both (the new one is stored as “%1”).</source>
        <translation>Das Vorhandene ersetzen, das Neue überspringen oder beide behalten (das Neue wird als „%1“ gespeichert).</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Überspringen</translation>
    </message>
    <message>
        <source>Keep Both</source>
        <translation>Beide behalten</translation>
    </message>
    <message numerus="yes">
        <source>Apply to all (%n more)</source>
        <translation>
            <numerusform>Für alle übernehmen (%n weitere)</numerusform>
            <numerusform>Für alle übernehmen (%n weitere)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quillane::app::LaunchWindow</name>
    <message>
        <source>Apple II NuFX (ShrinkIt) archives</source>
        <translation>NuFX-Archive (ShrinkIt) des Apple II</translation>
    </message>
    <message>
        <source>New Archive…</source>
        <translation>Neues Archiv…</translation>
    </message>
    <message>
        <source>Open Archive…</source>
        <translation>Archiv öffnen…</translation>
    </message>
    <message>
        <source>Recent archives:</source>
        <translation>Zuletzt geöffnete Archive:</translation>
    </message>
</context>
<context>
    <name>quillane::app::MoreFileInfoWindowController</name>
    <message>
        <source>Disk image, %1-byte blocks</source>
        <translation>Disk-Image, Blöcke zu %1 Byte</translation>
    </message>
    <message>
        <source>Seedling (1)</source>
        <translation>Seedling (1)</translation>
    </message>
    <message>
        <source>Sapling (2)</source>
        <translation>Sapling (2)</translation>
    </message>
    <message>
        <source>Tree (3)</source>
        <translation>Tree (3)</translation>
    </message>
    <message>
        <source>Pascal area (4)</source>
        <translation>Pascal-Bereich (4)</translation>
    </message>
    <message>
        <source>Extended (5): data and resource forks</source>
        <translation>Erweitert (5): Daten- und Ressourcenzweig</translation>
    </message>
    <message>
        <source>Folder ($D)</source>
        <translation>Ordner ($D)</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Byte</translation>
    </message>
    <message>
        <source>%1 bytes, packed in %2</source>
        <translation>%1 Byte, gepackt in %2</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keiner</translation>
    </message>
    <message>
        <source>Not saved yet</source>
        <translation>Noch nicht gespeichert</translation>
    </message>
</context>
<context>
    <name>quillane::app::NUWindowController</name>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>Saving “%1”…</source>
        <translation>„%1“ wird gespeichert…</translation>
    </message>
    <message>
        <source>“%1” was changed by another program since it was opened.</source>
        <translation>„%1“ wurde seit dem Öffnen von einem anderen Programm geändert.</translation>
    </message>
    <message>
        <source>Save Anyway replaces that version with yours; Revert drops your changes and shows it.</source>
        <translation>„Trotzdem speichern“ ersetzt jene Fassung durch Ihre; „Zurücksetzen“ verwirft Ihre Änderungen und zeigt sie an.</translation>
    </message>
    <message>
        <source>Save Anyway</source>
        <translation>Trotzdem speichern</translation>
    </message>
    <message>
        <source>Revert</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Do you want to revert to the most recently saved version of “%1”?</source>
        <translation>Möchten Sie „%1“ auf die zuletzt gespeicherte Fassung zurücksetzen?</translation>
    </message>
    <message>
        <source>Your current changes will be lost, and they cannot be undone.</source>
        <translation>Ihre aktuellen Änderungen gehen verloren und lassen sich nicht wiederherstellen.</translation>
    </message>
    <message>
        <source>Close Without Saving</source>
        <translation>Ohne Speichern schließen</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>Archiv</translation>
    </message>
    <message>
        <source>Add Files…</source>
        <translation>Dateien hinzufügen…</translation>
    </message>
    <message>
        <source>Add Folder…</source>
        <translation>Ordner hinzufügen…</translation>
    </message>
    <message>
        <source>Extract…</source>
        <translation>Entpacken…</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
</context>
</TS>
