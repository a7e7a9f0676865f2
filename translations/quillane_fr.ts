<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>AdvancedPreferences</name>
    <message>
        <source>Compression of saved files</source>
        <translation>Compression des fichiers enregistrés</translation>
    </message>
    <message>
        <source>Uncompressed</source>
        <translation>Sans compression</translation>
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
        <translation>LZC, 12 bits</translation>
    </message>
    <message>
        <source>LZC, 16-bit</source>
        <translation>LZC, 16 bits</translation>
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
        <translation>ShrinkIt sur Apple II ne sait pas lire les archives Deflate ou bzip2. Lors de l’enregistrement, chaque entrée est recompressée dans le format choisi ici.</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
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
        <translation>Effacer le menu</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;New…</source>
        <translation>&amp;Nouveau…</translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation>&amp;Ouvrir…</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>Ouvrir un fichier &amp;récent</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Fermer</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Enregistrer</translation>
    </message>
    <message>
        <source>Re&amp;vert to Saved</source>
        <translation>Re&amp;venir à la version enregistrée</translation>
    </message>
    <message>
        <source>&amp;Preferences…</source>
        <translation>&amp;Préférences…</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Édition</translation>
    </message>
    <message>
        <source>&amp;Archive</source>
        <translation>&amp;Archive</translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation>&amp;Aperçu</translation>
    </message>
    <message>
        <source>More &amp;Info</source>
        <translation>Plus d’&amp;infos</translation>
    </message>
    <message>
        <source>&amp;Export Text File…</source>
        <translation>E&amp;xporter le fichier texte…</translation>
    </message>
    <message>
        <source>&amp;Find</source>
        <translation>&amp;Rechercher</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>Aid&amp;e</translation>
    </message>
    <message>
        <source>Quillane &amp;Help</source>
        <translation>&amp;Aide de Quillane</translation>
    </message>
    <message>
        <source>Show &amp;Log</source>
        <translation>Afficher le &amp;journal</translation>
    </message>
    <message>
        <source>&amp;Clear Log</source>
        <translation>&amp;Effacer le journal</translation>
    </message>
</context>
<context>
    <name>AttributesWindow</name>
    <message>
        <source>File Attributes</source>
        <translation>Attributs du fichier</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Chemin&#xa0;:</translation>
    </message>
    <message>
        <source>File type:</source>
        <translation>Type de fichier&#xa0;:</translation>
    </message>
    <message>
        <source>Aux type: $</source>
        <translation>Type auxiliaire&#xa0;: $</translation>
    </message>
    <message>
        <source>Access</source>
        <translation>Accès</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Lecture</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Écriture</translation>
    </message>
    <message>
        <source>Invisible</source>
        <translation>Invisible</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>Sauvegarde</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Renommage</translation>
    </message>
    <message>
        <source>Destroy</source>
        <translation>Destruction</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
</context>
<context>
    <name>AttributesWindowController</name>
    <message>
        <source>mixed</source>
        <translation>mixte</translation>
    </message>
</context>
<context>
    <name>CleanPanel</name>
    <message>
        <source>Clean</source>
        <translation>Nettoyer</translation>
    </message>
    <message>
        <source>Removing archive attributes. Press Escape to stop.</source>
        <translation>Suppression des attributs d’archive. Appuyez sur Échap pour arrêter.</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
</context>
<context>
    <name>GeneralPreferences</name>
    <message>
        <source>Name for new archives:</source>
        <translation>Nom des nouvelles archives&#xa0;:</translation>
    </message>
    <message>
        <source>Automatically named archives are this name, a number and .nxa</source>
        <translation>Les archives nommées automatiquement portent ce nom, suivi d’un numéro et de .nxa</translation>
    </message>
    <message>
        <source>New archives may replace an existing file</source>
        <translation>Une nouvelle archive peut remplacer un fichier existant</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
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
        <translation>Plus d’infos</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nom&#xa0;:</translation>
    </message>
    <message>
        <source>Archived:</source>
        <translation>Archivé&#xa0;:</translation>
    </message>
    <message>
        <source>File system:</source>
        <translation>Système de fichiers&#xa0;:</translation>
    </message>
    <message>
        <source>Description:</source>
        <translation>Description&#xa0;:</translation>
    </message>
</context>
<context>
    <name>NUPreferences</name>
    <message>
        <source>Preferences</source>
        <translation>Préférences</translation>
    </message>
    <message>
        <source>Panes</source>
        <translation>Volets</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Avancé</translation>
    </message>
</context>
<context>
    <name>NUWindow</name>
    <message>
        <source>Untitled[*]</source>
        <translation>Sans titre[*]</translation>
    </message>
    <message>
        <source>Search file names</source>
        <translation>Rechercher des noms de fichier</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Dossiers</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>Tous les fichiers</translation>
    </message>
    <message>
        <source>0 KiB</source>
        <translation>0 Kio</translation>
    </message>
</context>
<context>
    <name>PreviewWindow</name>
    <message>
        <source>Preview</source>
        <translation>Aperçu</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Colour</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>Monochrome</source>
        <translation>Monochrome</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Put the picture on the clipboard</source>
        <translation>Copier l’image dans le presse-papiers</translation>
    </message>
    <message>
        <source>Export Image…</source>
        <translation>Exporter l’image…</translation>
    </message>
    <message>
        <source>Save the picture as a PNG file</source>
        <translation>Enregistrer l’image au format PNG</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texte</translation>
    </message>
    <message>
        <source>Hex</source>
        <translation>Hexa</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Archive manager for Apple II NuFX (ShrinkIt) archives</source>
        <translation>Gestionnaire d’archives NuFX (ShrinkIt) pour Apple II</translation>
    </message>
    <message>
        <source>Open ARCHIVE, open its first folder, save a PNG of the window to FILE and quit.</source>
        <translation>Ouvre ARCHIVE et son premier dossier, enregistre une image PNG de la fenêtre dans FICHIER, puis quitte.</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>FICHIER</translation>
    </message>
    <message>
        <source>Archives to open.</source>
        <translation>Archives à ouvrir.</translation>
    </message>
    <message>
        <source>[ARCHIVE...]</source>
        <translation>[ARCHIVE…]</translation>
    </message>
</context>
</TS>
