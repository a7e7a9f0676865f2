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
    <name>AppDelegate</name>
    <message>
        <source>NuFX archives (%1);;All files (*)</source>
        <translation>Archives NuFX (%1);;Tous les fichiers (*)</translation>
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
        <translation>Ex&amp;porter le fichier texte…</translation>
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
    <message>
        <source>Select &amp;All</source>
        <translation>Tout &amp;sélectionner</translation>
    </message>
    <message>
        <source>&amp;About Quillane</source>
        <translation>À &amp;propos de Quillane</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Quillane %1&lt;/h3&gt;&lt;p&gt;An archive manager for Apple II ShrinkIt (NuFX) archives.&lt;/p&gt;&lt;p&gt;Licensed under the Apache License, Version 2.0.&lt;/p&gt;&lt;p&gt;Reads and writes archives with NufxLib.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Quillane %1&lt;/h3&gt;&lt;p&gt;Un gestionnaire d’archives ShrinkIt (NuFX) pour l’Apple II.&lt;/p&gt;&lt;p&gt;Distribué sous la licence Apache, version 2.0.&lt;/p&gt;&lt;p&gt;Lit et écrit les archives avec NufxLib.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About Quillane</source>
        <translation>À propos de Quillane</translation>
    </message>
</context>
<context>
    <name>ArchiveTreeModel</name>
    <message>
        <source>Damaged</source>
        <translation>Endommagé</translation>
    </message>
    <message>
        <source>Damaged: %1</source>
        <translation>Endommagé&#xa0;: %1</translation>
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
    <name>DamagedArchive</name>
    <message>
        <source>Save Intact Records As</source>
        <translation>Enregistrer les entrées intactes sous</translation>
    </message>
    <message>
        <source>Extract Damaged Data Into</source>
        <translation>Extraire les données endommagées dans</translation>
    </message>
    <message>
        <source>Save Intact Records As…</source>
        <translation>Enregistrer les entrées intactes sous…</translation>
    </message>
    <message>
        <source>Damaged: %1.
The record starts at byte %2 of the archive.</source>
        <translation>Endommagé&#xa0;: %1.
L’entrée commence à l’octet %2 de l’archive.</translation>
    </message>
    <message>
        <source>

Its data still expands, but does not match its check: it can be extracted as “%1%2” to see what is left of it. It is never saved as if it were intact.</source>
        <translation>

Ses données se décompressent encore, mais ne correspondent pas à leur somme de contrôle&#xa0;: elles peuvent être extraites sous «&#xa0;%1%2&#xa0;» pour voir ce qu’il en reste. Elles ne sont jamais enregistrées comme si elles étaient intactes.</translation>
    </message>
    <message>
        <source>

Nothing of it can be read.</source>
        <translation>

Rien ne peut en être lu.</translation>
    </message>
    <message>
        <source>%1 More Info</source>
        <translation>%1 – Plus d’infos</translation>
    </message>
    <message>
        <source>“%1” is damaged</source>
        <translation>«&#xa0;%1&#xa0;» est endommagé</translation>
    </message>
    <message>
        <source>Extract Damaged Data…</source>
        <translation>Extraire les données endommagées…</translation>
    </message>
    <message>
        <source>data fork</source>
        <translation>branche de données</translation>
    </message>
    <message>
        <source>resource fork</source>
        <translation>branche de ressources</translation>
    </message>
    <message>
        <source>disk image</source>
        <translation>image disque</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 et %2</translation>
    </message>
    <message>
        <source>

The archive holds only its first %1 bytes: it lacks its %2. What comes before the cut, its %3, is whole and can be extracted as “%4%5”. It is never saved as if it were intact.</source>
        <translation>

L’archive ne contient que ses %1 premiers octets&#xa0;: il lui manque sa %2. Ce qui précède la coupure, sa %3, est intact et peut être extrait sous «&#xa0;%4%5&#xa0;». Ce n’est jamais enregistré comme si c’était intact.</translation>
    </message>
    <message>
        <source>

Its %1 cannot be read. Its %2 is whole and can be extracted as “%3%4”. It is never saved as if it were intact.</source>
        <translation>

Sa %1 est illisible. Sa %2 est intacte et peut être extraite sous «&#xa0;%3%4&#xa0;». Ce n’est jamais enregistré comme si c’était intact.</translation>
    </message>
</context>
<context>
    <name>EntryColumns</name>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Aux Type</source>
        <translation>Type aux.</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Modification</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Création</translation>
    </message>
    <message>
        <source>File System</source>
        <translation>Système de fichiers</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Access</source>
        <translation>Accès</translation>
    </message>
    <message>
        <source>Packed</source>
        <translation>Compressé</translation>
    </message>
    <message>
        <source>Ratio</source>
        <translation>Taux</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Commentaire</translation>
    </message>
</context>
<context>
    <name>EntryCommands</name>
    <message>
        <source>Export Text File</source>
        <translation>Exporter le fichier texte</translation>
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
        <translation>Dossier</translation>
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
    <name>Messages</name>
    <message>
        <source>The file “%1” couldn’t be opened because there is no such file.</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» n’a pas pu être ouvert, car il n’existe pas.</translation>
    </message>
    <message>
        <source>No such file: %1</source>
        <translation>Fichier introuvable&#xa0;: %1</translation>
    </message>
    <message>
        <source>The file “%1” couldn’t be opened.</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» n’a pas pu être ouvert.</translation>
    </message>
    <message>
        <source>%1 is a folder, not an archive</source>
        <translation>%1 est un dossier, pas une archive</translation>
    </message>
    <message>
        <source>The archive could not be opened.</source>
        <translation>L’archive n’a pas pu être ouverte.</translation>
    </message>
    <message>
        <source>No work folder could be made in %1</source>
        <translation>Aucun dossier de travail n’a pu être créé dans %1</translation>
    </message>
    <message>
        <source>The work folder %1 is missing</source>
        <translation>Le dossier de travail %1 est introuvable</translation>
    </message>
    <message>
        <source>The archive “%1” could not be opened completely</source>
        <translation>L’archive «&#xa0;%1&#xa0;» n’a pas pu être ouverte entièrement</translation>
    </message>
    <message>
        <source>The archive may be damaged.</source>
        <translation>L’archive est peut-être endommagée.</translation>
    </message>
    <message>
        <source>The opening was cancelled.</source>
        <translation>L’ouverture a été annulée.</translation>
    </message>
    <message>
        <source>It was stopped before every record was in the work folder.</source>
        <translation>Elle a été interrompue avant que toutes les entrées soient dans le dossier de travail.</translation>
    </message>
    <message>
        <source>The archive “%1” couldn’t be opened because there isn’t enough space.</source>
        <translation>L’archive «&#xa0;%1&#xa0;» n’a pas pu être ouverte faute de place.</translation>
    </message>
    <message>
        <source>Its files need %1 in the work folder %2, where %3 are free</source>
        <translation>Ses fichiers demandent %1 dans le dossier de travail %2, où %3 sont libres</translation>
    </message>
    <message>
        <source>Free some space there, or set TMPDIR to a folder on a disk with more room.</source>
        <translation>Libérez de la place à cet endroit, ou faites pointer TMPDIR vers un dossier sur un disque plus spacieux.</translation>
    </message>
    <message>
        <source>The archive “%1” couldn’t be opened because there isn’t enough memory.</source>
        <translation>L’archive «&#xa0;%1&#xa0;» n’a pas pu être ouverte faute de mémoire.</translation>
    </message>
    <message>
        <source>A record is larger than the memory Quillane may use</source>
        <translation>Une entrée dépasse la mémoire dont Quillane peut disposer</translation>
    </message>
    <message>
        <source>Close other programs, or raise the memory limit.</source>
        <translation>Fermez d’autres programmes, ou relevez la limite de mémoire.</translation>
    </message>
    <message>
        <source>The file resides on a volume that is read only.</source>
        <translation>Le fichier se trouve sur un volume en lecture seule.</translation>
    </message>
    <message>
        <source>Copy the file to a writable volume and try again.</source>
        <translation>Copiez le fichier sur un volume accessible en écriture, puis réessayez.</translation>
    </message>
    <message>
        <source>The temporary work file required by NuFX could not be created.</source>
        <translation>Le fichier de travail temporaire nécessaire à NuFX n’a pas pu être créé.</translation>
    </message>
    <message>
        <source>Nufx Error:%1</source>
        <translation>Erreur NufxLib&#xa0;: %1</translation>
    </message>
    <message>
        <source>The Binary II archive is damaged.</source>
        <translation>L’archive Binary II est endommagée.</translation>
    </message>
    <message>
        <source>“%1” is not a NuFX archive</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas une archive NuFX</translation>
    </message>
    <message>
        <source>No NuFX master header or record was found in it.</source>
        <translation>Aucun en-tête principal NuFX ni aucune entrée n’y a été trouvé.</translation>
    </message>
    <message>
        <source>The file “%1” couldn’t be read.</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» n’a pas pu être lu.</translation>
    </message>
    <message>
        <source>The damaged archive “%1” could not be read.</source>
        <translation>L’archive endommagée «&#xa0;%1&#xa0;» n’a pas pu être lue.</translation>
    </message>
    <message>
        <source>No temporary copy could be made: %1</source>
        <translation>Aucune copie temporaire n’a pu être faite&#xa0;: %1</translation>
    </message>
    <message>
        <source>Its temporary copy could not be written: %1</source>
        <translation>Sa copie temporaire n’a pas pu être écrite&#xa0;: %1</translation>
    </message>
    <message>
        <source>The file couldn’t be saved because the volume is read-only.</source>
        <translation>Le fichier n’a pas pu être enregistré, car le volume est en lecture seule.</translation>
    </message>
    <message>
        <source>Try saving the file to a writable volume.</source>
        <translation>Essayez d’enregistrer le fichier sur un volume accessible en écriture.</translation>
    </message>
    <message>
        <source>The file already exists at the selected destination.</source>
        <translation>Le fichier existe déjà à l’emplacement choisi.</translation>
    </message>
    <message>
        <source>Your preference is not to overwrite existing files.Use the General Preferences Window to change it.</source>
        <translation>Vos préférences interdisent de remplacer les fichiers existants. Vous pouvez changer cela dans les préférences, volet Général.</translation>
    </message>
    <message>
        <source>The archive “%1” could not be saved</source>
        <translation>L’archive «&#xa0;%1&#xa0;» n’a pas pu être enregistrée</translation>
    </message>
    <message>
        <source>The archive on disk was not changed.</source>
        <translation>L’archive sur le disque n’a pas été modifiée.</translation>
    </message>
    <message>
        <source>The save of “%1” was cancelled</source>
        <translation>L’enregistrement de «&#xa0;%1&#xa0;» a été annulé</translation>
    </message>
    <message>
        <source>It was stopped before the new archive was complete.</source>
        <translation>Il a été interrompu avant que la nouvelle archive soit complète.</translation>
    </message>
    <message>
        <source>Another program replaced the archive during this save</source>
        <translation>Un autre programme a remplacé l’archive pendant cet enregistrement</translation>
    </message>
    <message>
        <source>The document has no file to be saved to</source>
        <translation>Le document n’a pas de fichier où être enregistré</translation>
    </message>
    <message>
        <source>The archive was opened read-only</source>
        <translation>L’archive a été ouverte en lecture seule</translation>
    </message>
    <message>
        <source>Its work folder %1 is missing</source>
        <translation>Son dossier de travail %1 est introuvable</translation>
    </message>
    <message>
        <source>Its work folder %1 cannot be read</source>
        <translation>Son dossier de travail %1 est illisible</translation>
    </message>
    <message>
        <source>These files are too deep in its work folder to be read (longer paths than the system allows): %1</source>
        <translation>Ces fichiers sont trop profonds dans son dossier de travail pour être lus (chemins plus longs que ce que le système permet)&#xa0;: %1</translation>
    </message>
    <message>
        <source>The folder %1 does not exist</source>
        <translation>Le dossier %1 n’existe pas</translation>
    </message>
    <message>
        <source>The folder %1 is not writable</source>
        <translation>Le dossier %1 n’est pas accessible en écriture</translation>
    </message>
    <message>
        <source>%1 is a folder</source>
        <translation>%1 est un dossier</translation>
    </message>
    <message>
        <source>The working copy could not be made: %1</source>
        <translation>La copie de travail n’a pas pu être faite&#xa0;: %1</translation>
    </message>
    <message>
        <source>It holds no files, and an archive without records cannot be written</source>
        <translation>Elle ne contient aucun fichier, et une archive sans entrée ne peut pas être écrite</translation>
    </message>
    <message>
        <source>This file cannot be added: %1</source>
        <translation>Ce fichier ne peut pas être ajouté&#xa0;: %1</translation>
    </message>
    <message>
        <source>These files cannot be added: %1</source>
        <translation>Ces fichiers ne peuvent pas être ajoutés&#xa0;: %1</translation>
    </message>
    <message>
        <source>The library wrote no archive</source>
        <translation>La bibliothèque n’a écrit aucune archive</translation>
    </message>
    <message>
        <source>The new archive could not be written to disk: %1</source>
        <translation>La nouvelle archive n’a pas pu être écrite sur le disque&#xa0;: %1</translation>
    </message>
    <message>
        <source>The new archive could not replace the old one: %1</source>
        <translation>La nouvelle archive n’a pas pu remplacer l’ancienne&#xa0;: %1</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; cannot be stored in a NuFX archive.</source>
        <translation>Le nom «&#xa0;%1&#xa0;» ne peut pas être stocké dans une archive NuFX.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is larger than a NuFX thread can hold.</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» est plus grand que ce qu’un thread NuFX peut contenir.</translation>
    </message>
    <message>
        <source>The disk image &quot;%1&quot; cannot have a resource fork.</source>
        <translation>L’image disque «&#xa0;%1&#xa0;» ne peut pas avoir de resource fork.</translation>
    </message>
    <message>
        <source>The comment cannot be written in Mac OS Roman.</source>
        <translation>Le commentaire ne peut pas être écrit en Mac OS Roman.</translation>
    </message>
    <message>
        <source>The archive may be damaged; its temporary file is kept beside it.</source>
        <translation>L’archive est peut-être endommagée&#xa0;; son fichier temporaire est conservé à côté d’elle.</translation>
    </message>
    <message>
        <source>The archive could not be replaced; its temporary file is kept beside it.</source>
        <translation>L’archive n’a pas pu être remplacée&#xa0;; son fichier temporaire est conservé à côté d’elle.</translation>
    </message>
    <message>
        <source>The changes were not written; the archive is unchanged.</source>
        <translation>Les modifications n’ont pas été écrites&#xa0;; l’archive est inchangée.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; could not be read.</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» n’a pas pu être lu.</translation>
    </message>
    <message>
        <source>It is not a regular file.</source>
        <translation>Ce n’est pas un fichier ordinaire.</translation>
    </message>
    <message>
        <source>The damaged archive itself cannot be the new archive.</source>
        <translation>L’archive endommagée ne peut pas devenir elle-même la nouvelle archive.</translation>
    </message>
    <message>
        <source>Choose another name: the damaged file is never written.</source>
        <translation>Choisissez un autre nom&#xa0;: le fichier endommagé n’est jamais modifié.</translation>
    </message>
    <message>
        <source>The damaged data of “%1” could not be extracted.</source>
        <translation>Les données endommagées de «&#xa0;%1&#xa0;» n’ont pas pu être extraites.</translation>
    </message>
    <message>
        <source>Its data cannot be expanded at all.</source>
        <translation>Ses données ne peuvent pas du tout être décompressées.</translation>
    </message>
    <message>
        <source>The archive has changed since it was opened.</source>
        <translation>L’archive a changé depuis son ouverture.</translation>
    </message>
    <message>
        <source>Its data cannot be expanded.</source>
        <translation>Ses données ne peuvent pas être décompressées.</translation>
    </message>
    <message>
        <source>The intact records could not be saved as “%1”.</source>
        <translation>Les entrées intactes n’ont pas pu être enregistrées sous «&#xa0;%1&#xa0;».</translation>
    </message>
    <message>
        <source>This archive is damaged: %1 of %2 records could be read. It was opened read-only.</source>
        <translation>Cette archive est endommagée&#xa0;: %1 entrées sur %2 ont pu être lues. Elle a été ouverte en lecture seule.</translation>
    </message>
    <message>
        <source>This file holds %1 archives joined one after the other: all %2 records are shown. It was opened read-only.</source>
        <translation>Ce fichier contient %1 archives mises bout à bout&#xa0;: les %2 entrées sont toutes affichées. Il a été ouvert en lecture seule.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; could not be created.</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» n’a pas pu être créé.</translation>
    </message>
    <message>
        <source>A folder of that name is in the way.</source>
        <translation>Un dossier du même nom est déjà là.</translation>
    </message>
    <message>
        <source>The destination cannot be written.</source>
        <translation>La destination n’est pas accessible en écriture.</translation>
    </message>
    <message>
        <source>The source is a folder.</source>
        <translation>La source est un dossier.</translation>
    </message>
    <message>
        <source>The source cannot be read.</source>
        <translation>La source est illisible.</translation>
    </message>
    <message>
        <source>The file could not be read from the disk image.</source>
        <translation>Le fichier n’a pas pu être lu dans l’image disque.</translation>
    </message>
    <message>
        <source>No work folder could be made</source>
        <translation>Aucun dossier de travail n’a pu être créé</translation>
    </message>
    <message>
        <source>The picture is empty.</source>
        <translation>L’image est vide.</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Rétablir</translation>
    </message>
    <message>
        <source>Undo %1</source>
        <translation>Annuler&#xa0;: %1</translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation>Rétablir&#xa0;: %1</translation>
    </message>
    <message>
        <source>Add %1 Item</source>
        <translation>Ajout de %1 élément</translation>
    </message>
    <message>
        <source>Add %1 Items</source>
        <translation>Ajout de %1 éléments</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Déplacement</translation>
    </message>
    <message>
        <source>Move %1 Items</source>
        <translation>Déplacement de %1 éléments</translation>
    </message>
    <message>
        <source>Copy %1 Item</source>
        <translation>Copie de %1 élément</translation>
    </message>
    <message>
        <source>Copy %1 Items</source>
        <translation>Copie de %1 éléments</translation>
    </message>
    <message>
        <source>Remove %1 Item</source>
        <translation>Suppression de %1 élément</translation>
    </message>
    <message>
        <source>Remove %1 Items</source>
        <translation>Suppression de %1 éléments</translation>
    </message>
    <message>
        <source>Add Disk Image</source>
        <translation>Ajout d’une image disque</translation>
    </message>
    <message>
        <source>Edit Attributes</source>
        <translation>Modification des attributs</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Clean</source>
        <translation>Nettoyage</translation>
    </message>
    <message>
        <source>The edit could not be undone completely.</source>
        <translation>La modification n’a pas pu être entièrement annulée.</translation>
    </message>
    <message>
        <source>The edit could not be redone completely.</source>
        <translation>La modification n’a pas pu être entièrement rétablie.</translation>
    </message>
    <message>
        <source>Some files were changed or removed since; the log names them.</source>
        <translation>Certains fichiers ont été modifiés ou supprimés depuis&#xa0;; le journal les nomme.</translation>
    </message>
    <message>
        <source>The archive could not be read completely.</source>
        <translation>L’archive n’a pas pu être lue entièrement.</translation>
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
    <message>
        <source>Storage type:</source>
        <translation>Type de stockage :</translation>
    </message>
    <message>
        <source>Data fork:</source>
        <translation>Branche de données :</translation>
    </message>
    <message>
        <source>Resource fork:</source>
        <translation>Branche de ressources :</translation>
    </message>
    <message>
        <source>Compression:</source>
        <translation>Compression :</translation>
    </message>
    <message>
        <source>Comment:</source>
        <translation>Commentaire :</translation>
    </message>
</context>
<context>
    <name>MoreFileInfoWindowController</name>
    <message>
        <source>Reserved</source>
        <translation>Réservé</translation>
    </message>
    <message>
        <source>%1 More Info</source>
        <translation>%1 – Plus d’infos</translation>
    </message>
    <message>
        <source>Not recorded</source>
        <translation>Non enregistré</translation>
    </message>
    <message>
        <source>No description available</source>
        <translation>Aucune description disponible</translation>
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
    <name>PreviewWindowController</name>
    <message>
        <source>Export Image</source>
        <translation>Exporter l’image</translation>
    </message>
    <message>
        <source>PNG images (%1)</source>
        <translation>Images PNG (%1)</translation>
    </message>
</context>
<context>
    <name>WindowTexts</name>
    <message>
        <source>1 file, %1 KiB</source>
        <translation>1 fichier, %1 Kio</translation>
    </message>
    <message>
        <source>%1 files, %2 KiB</source>
        <translation>%1 fichiers, %2 Kio</translation>
    </message>
    <message>
        <source>No preview for %1 files</source>
        <translation>Pas d’aperçu pour les fichiers %1</translation>
    </message>
    <message>
        <source>(read-only)</source>
        <translation>(lecture seule)</translation>
    </message>
    <message>
        <source>%1[*] — Quillane</source>
        <translation>%1[*] — Quillane</translation>
    </message>
    <message numerus="yes">
        <source>%n selected, %1 KiB</source>
        <translation>
            <numerusform>%n sélectionné, %1 Kio</numerusform>
            <numerusform>%n sélectionnés, %1 Kio</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of %1 shown</source>
        <translation>
            <numerusform>%n sur %1 affiché</numerusform>
            <numerusform>%n sur %1 affichés</numerusform>
        </translation>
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
<context>
    <name>quillane::app::AppDelegate</name>
    <message>
        <source>Sorry, this program requires Qt %1.%2 or later</source>
        <translation>Désolé, ce programme nécessite Qt %1.%2 ou une version plus récente</translation>
    </message>
    <message>
        <source>You are running %1</source>
        <translation>La version installée est %1</translation>
    </message>
    <message>
        <source>New Archive</source>
        <translation>Nouvelle archive</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Créer</translation>
    </message>
    <message>
        <source>Open Archive</source>
        <translation>Ouvrir une archive</translation>
    </message>
</context>
<context>
    <name>quillane::app::ArchiveTreeModel</name>
    <message>
        <source>Disk %1k</source>
        <translation>Disque %1k</translation>
    </message>
</context>
<context>
    <name>quillane::app::AttributesWindowController</name>
    <message>
        <source>File Attributes of &quot;%1&quot;</source>
        <translation>Attributs de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>File Attributes of %1 files</source>
        <translation>Attributs de %1 fichiers</translation>
    </message>
    <message>
        <source>mixed</source>
        <translation>mixte</translation>
    </message>
    <message>
        <source>Type to search</source>
        <translation>Tapez pour rechercher</translation>
    </message>
</context>
<context>
    <name>quillane::app::BackgroundTask</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Cancelling…</source>
        <translation>Annulation…</translation>
    </message>
</context>
<context>
    <name>quillane::app::CleanWindowController</name>
    <message>
        <source>Clean</source>
        <translation>Nettoyer</translation>
    </message>
    <message>
        <source>Clean…</source>
        <translation>Nettoyer…</translation>
    </message>
</context>
<context>
    <name>quillane::app::DocumentController</name>
    <message>
        <source>The archive “%1” could not be opened</source>
        <translation>L’archive «&#xa0;%1&#xa0;» n’a pas pu être ouverte</translation>
    </message>
    <message>
        <source>Opening “%1”…</source>
        <translation>Ouverture de «&#xa0;%1&#xa0;»…</translation>
    </message>
</context>
<context>
    <name>quillane::app::EditingController</name>
    <message>
        <source>Add Disk Image</source>
        <translation>Ajouter une image disque</translation>
    </message>
    <message>
        <source>Disk images (%1)</source>
        <translation>Images disque (%1)</translation>
    </message>
    <message>
        <source>Edit Attributes…</source>
        <translation>Modifier les attributs…</translation>
    </message>
    <message>
        <source>More Info…</source>
        <translation>Plus d’infos…</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Aperçu</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Add Disk Image…</source>
        <translation>Ajouter une image disque…</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Rétablir</translation>
    </message>
    <message>
        <source>E&amp;xtract…</source>
        <translation>E&amp;xtraire…</translation>
    </message>
    <message>
        <source>Extract &amp;All…</source>
        <translation>Extraire &amp;tout…</translation>
    </message>
    <message>
        <source>Edit A&amp;ttributes…</source>
        <translation>Modifier les attri&amp;buts…</translation>
    </message>
    <message>
        <source>Add &amp;Disk Image…</source>
        <translation>Ajouter une image &amp;disque…</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Supprimer</translation>
    </message>
    <message>
        <source>The edit could not be undone completely.</source>
        <translation>La modification n’a pas pu être entièrement annulée.</translation>
    </message>
    <message>
        <source>Some entries could not be put back; the log names them.</source>
        <translation>Certaines entrées n’ont pas pu être remises en place&#xa0;; le journal les nomme.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The edit could not be redone completely.</source>
        <translation>La modification n’a pas pu être entièrement rétablie.</translation>
    </message>
    <message>
        <source>Duplicates exist at the drop location.</source>
        <translation>Des éléments du même nom existent déjà à l’endroit du dépôt.</translation>
    </message>
    <message>
        <source>Replaced items cannot be restored.</source>
        <translation>Les éléments remplacés ne pourront pas être récupérés.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Remplacer</translation>
    </message>
    <message>
        <source>Files inside disk images are read-only</source>
        <translation>Les fichiers des images disque sont en lecture seule</translation>
    </message>
    <message>
        <source>Extract</source>
        <translation>Extraire</translation>
    </message>
    <message>
        <source>Extract All</source>
        <translation>Tout extraire</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Ajouter un dossier</translation>
    </message>
    <message>
        <source>Add Files</source>
        <translation>Ajouter des fichiers</translation>
    </message>
    <message>
        <source>The comment cannot be stored</source>
        <translation>Le commentaire ne peut pas être enregistré</translation>
    </message>
    <message>
        <source>An archive holds comments in the Apple character set (Mac OS Roman), which lacks some of its characters.</source>
        <translation>Une archive garde les commentaires dans le jeu de caractères Apple (Mac OS Roman), auquel manquent certains de ses caractères.</translation>
    </message>
    <message>
        <source>The comment could not be written</source>
        <translation>Le commentaire n’a pas pu être écrit</translation>
    </message>
    <message>
        <source>The file in the work folder could not be changed.</source>
        <translation>Le fichier du dossier de travail n’a pas pu être modifié.</translation>
    </message>
    <message>
        <source>1 item</source>
        <translation>1 élément</translation>
    </message>
    <message>
        <source>%1 items</source>
        <translation>%1 éléments</translation>
    </message>
    <message>
        <source>A folder named “%1” is already here.</source>
        <translation>Un dossier nommé «&#xa0;%1&#xa0;» se trouve déjà ici.</translation>
    </message>
    <message>
        <source>A file named “%1” is already here.</source>
        <translation>Un fichier nommé «&#xa0;%1&#xa0;» se trouve déjà ici.</translation>
    </message>
    <message>
        <source>Replace it with the one you are adding, skip the one you are adding, or keep both (the new one is stored as “%1”).</source>
        <translation>Remplacez-le par celui que vous ajoutez, ignorez celui que vous ajoutez, ou gardez les deux (le nouveau est enregistré sous «&#xa0;%1&#xa0;»).</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Ignorer</translation>
    </message>
    <message>
        <source>Keep Both</source>
        <translation>Garder les deux</translation>
    </message>
    <message numerus="yes">
        <source>Apply to all (%n more)</source>
        <translation>
            <numerusform>Appliquer à tous (%n autre)</numerusform>
            <numerusform>Appliquer à tous (%n autres)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quillane::app::LaunchWindow</name>
    <message>
        <source>Apple II NuFX (ShrinkIt) archives</source>
        <translation>Archives NuFX (ShrinkIt) pour Apple II</translation>
    </message>
    <message>
        <source>New Archive…</source>
        <translation>Nouvelle archive…</translation>
    </message>
    <message>
        <source>Open Archive…</source>
        <translation>Ouvrir une archive…</translation>
    </message>
    <message>
        <source>Recent archives:</source>
        <translation>Archives récentes&#xa0;:</translation>
    </message>
</context>
<context>
    <name>quillane::app::MoreFileInfoWindowController</name>
    <message>
        <source>Disk image, %1-byte blocks</source>
        <translation>Image disque, blocs de %1 octets</translation>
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
        <translation>Zone Pascal (4)</translation>
    </message>
    <message>
        <source>Extended (5): data and resource forks</source>
        <translation>Étendu (5) : branches de données et de ressources</translation>
    </message>
    <message>
        <source>Folder ($D)</source>
        <translation>Dossier ($D)</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 octets</translation>
    </message>
    <message>
        <source>%1 bytes, packed in %2</source>
        <translation>%1 octets, compressés en %2</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Aucune</translation>
    </message>
    <message>
        <source>Not saved yet</source>
        <translation>Pas encore enregistré</translation>
    </message>
</context>
<context>
    <name>quillane::app::NUWindowController</name>
    <message>
        <source>Untitled</source>
        <translation>Sans titre</translation>
    </message>
    <message>
        <source>Saving “%1”…</source>
        <translation>Enregistrement de «&#xa0;%1&#xa0;»…</translation>
    </message>
    <message>
        <source>“%1” was changed by another program since it was opened.</source>
        <translation>«&#xa0;%1&#xa0;» a été modifié par un autre programme depuis son ouverture.</translation>
    </message>
    <message>
        <source>Save Anyway replaces that version with yours; Revert drops your changes and shows it.</source>
        <translation>«&#xa0;Enregistrer quand même&#xa0;» remplace cette version par la vôtre&#xa0;; «&#xa0;Revenir&#xa0;» abandonne vos modifications et l’affiche.</translation>
    </message>
    <message>
        <source>Save Anyway</source>
        <translation>Enregistrer quand même</translation>
    </message>
    <message>
        <source>Revert</source>
        <translation>Revenir</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Do you want to revert to the most recently saved version of “%1”?</source>
        <translation>Voulez-vous revenir à la dernière version enregistrée de «&#xa0;%1&#xa0;»&#xa0;?</translation>
    </message>
    <message>
        <source>Your current changes will be lost, and they cannot be undone.</source>
        <translation>Vos modifications en cours seront perdues, sans possibilité de les annuler.</translation>
    </message>
    <message>
        <source>Close Without Saving</source>
        <translation>Fermer sans enregistrer</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>Archive</translation>
    </message>
    <message>
        <source>Add Files…</source>
        <translation>Ajouter des fichiers…</translation>
    </message>
    <message>
        <source>Add Folder…</source>
        <translation>Ajouter un dossier…</translation>
    </message>
    <message>
        <source>Extract…</source>
        <translation>Extraire…</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Aperçu</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Infos</translation>
    </message>
</context>
</TS>
