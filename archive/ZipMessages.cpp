// The engine's message table, and the filling of its texts' format specifiers.

#include "ZipMessages.h"

#include <QHash>

namespace {

// Each row pairs a message id with a UTF-16 string literal; since the literal has static storage,
// the pointers copied into the index stay valid for the whole run.
struct MessageRow {
    int id;
    const char16_t *text;
};

// "\n" in a text is one line feed, as the messages are shown.
const MessageRow kMessages[] = {
    {ZipMessages::ZipLibraryFailed, u"Erreur fatale dans ZipLib.DLL: exception d'arrêt"},
    {ZipMessages::NoArchiveName, u"Erreur - Aucune archive ZIP n'a été spécifiée!"},
    {ZipMessages::OutOfMemory, u"Mémoire insuffisante"},
    {ZipMessages::PasswordsDiffer, u"Erreur - mots de passe différents\nMot de passe ignoré"},
    {ZipMessages::Copying, u"Copie en cours: "},
    {ZipMessages::NoPasswordToAdd, u"Erreur - aucun mot de passe donné pour l'ajout de fichiers"},
    {ZipMessages::NoPasswordToExtract, u"Erreur - aucun mot de passe donné pour l'extraction de fichiers"},
    // Ours: the password dialog's buttons, caption and prompts.
    {ZipMessages::PasswordOk, u"OK"},
    {ZipMessages::PasswordCancel, u"Annuler"},
    {ZipMessages::PasswordCaption, u"Mot de passe"},
    {ZipMessages::PasswordPrompt, u"Entrez le mot de passe :"},
    {ZipMessages::PasswordPromptAgain, u"Entrez le mot de passe une seconde fois :"},
    {ZipMessages::ArchiveSeekFailed, u"Erreur de positionnement lors de la lecture de l'archive ZIP"},
    {ZipMessages::ListFailed, u"Erreur de type inconnu intervenue dans la méthode List()"},
    {ZipMessages::DamagedStructure, u"Avertissement - La structure de l'archive est erronnée!"},
    {ZipMessages::TrailingBytes, u"Avertissement - Symbols incorrects à la fin du fichier ZIP!"},
    // Ours: a signed executable's signature is what follows its archive.
    {ZipMessages::SignatureFollows, u"Information - l'exécutable est signé : sa signature Authenticode suit l'archive ZIP, comme prévu."},
    // Ours: who the signature says signed it (its certificate's common
    // name, appended), or that this cannot be read from it.
    {ZipMessages::SignedBy, u"Information - signataire :"},
    {ZipMessages::SignerUnknown, u"Information - signataire inconnu : la signature ne permet pas de le lire"},
    // Ours: the end record counts other entries than the directory holds;
    // every entry is listed, none is changed (the counts follow).
    {ZipMessages::EntryCountWrong, u"Avertissement - le nombre d'entrées de l'enregistrement de fin ne correspond pas au répertoire : toutes sont listées, aucune modification n'est faite"},
    // Ours: the file was rewritten or replaced between two reads of a run.
    {ZipMessages::ArchiveChanged, u"Erreur - l'archive a changé pendant sa lecture ; rien n'a été modifié"},
    // Ours: the end record gives the comment more bytes than the file holds.
    {ZipMessages::CommentCut, u"Avertissement - le commentaire de l'archive est tronqué : l'enregistrement de fin lui donne plus d'octets que le fichier n'en contient"},
    // Ours: an entry whose record the copy cannot take as it is.
    {ZipMessages::EntriesNotCopyable, u"Erreur - l'archive est endommagée : une entrée ne peut être copiée telle quelle ; rien n'a été modifié"},
    // Ours: the volumes of a spanned set are joined before a conversion.
    {ZipMessages::SpannedNotConverted, u"Erreur - une archive en plusieurs volumes ne peut être convertie telle quelle : réunissez d'abord ses volumes ; rien n'a été modifié"},
    // Ours: what a conversion that did not succeed tells, naming the file.
    {ZipMessages::ConversionNoFolder, u"Impossible d'écrire dans %s"},
    {ZipMessages::ConversionNoWorkingCopy, u"Impossible de copier %s dans %s"},
    {ZipMessages::ConversionNotAnArchive, u"Ce n'est pas une archive ZIP valide : %s"},
    {ZipMessages::ConversionNoArchiveInside, u"%s ne contient pas d'archive ZIP"},
    {ZipMessages::ConversionCannotMake, u"Impossible de créer %s"},
    {ZipMessages::ConversionCannotTurnBack, u"Impossible de retransformer %s en archive"},
    {ZipMessages::ConversionCannotWrite, u"Impossible d'écrire %s"},
    {ZipMessages::ConversionOutputExists, u"Un autre programme a créé %s entre-temps ; il est conservé"},
    {ZipMessages::ConversionSourceKept, u"%s a été écrit, mais %s n'a pas pu être effacé"},
    {ZipMessages::ConversionOutputIsSource, u"%s est le fichier converti, qui doit être conservé : choisissez un autre nom de sortie"},
    {ZipMessages::ConversionStartUnknown, u"l'exécutable ne dit pas où commençait son archive : les octets devant la première entrée de l'archive en faisaient peut-être partie ; l'exécutable est conservé"},
    {ZipMessages::ConversionNameTaken, u"un autre fichier a pris son nom entre-temps"},
    // Ours: why a program's resources cannot be read or rewritten.
    {ZipMessages::PeResourceFaultBase + 1, u"le module d'extraction n'est pas un programme Windows"},
    {ZipMessages::PeResourceFaultBase + 2, u"l'en-tête facultatif du module d'extraction n'est pas compris"},
    {ZipMessages::PeResourceFaultBase + 3, u"les alignements du module d'extraction ne sont pas compris"},
    {ZipMessages::PeResourceFaultBase + 4, u"le répertoire de données du module d'extraction est trop court"},
    {ZipMessages::PeResourceFaultBase + 5, u"une section du module d'extraction se trouve au-delà de sa fin"},
    {ZipMessages::PeResourceFaultBase + 6, u"le module d'extraction garde d'autres données avec ses ressources"},
    {ZipMessages::PeResourceFaultBase + 7, u"les sections du module d'extraction ne sont pas dans l'ordre de leurs adresses dans le fichier"},
    {ZipMessages::PeResourceFaultBase + 8, u"une section qui ne peut être déplacée suit les ressources du module d'extraction"},
    {ZipMessages::PeResourceFaultBase + 9, u"des données suivent la dernière section du module d'extraction"},
    {ZipMessages::PeResourceFaultBase + 10, u"le module d'extraction est signé, et sa signature ne serait plus valable"},
    {ZipMessages::PeResourceFaultBase + 11, u"le programme n'a pas de section de ressources"},
    {ZipMessages::PeResourceFaultBase + 12, u"un répertoire de ressources est atteint deux fois (une boucle)"},
    {ZipMessages::PeResourceFaultBase + 13, u"un répertoire de ressources se trouve hors de la section de ressources"},
    {ZipMessages::PeResourceFaultBase + 14, u"un nom de ressource se trouve hors de la section de ressources"},
    {ZipMessages::PeResourceFaultBase + 15, u"la table des ressources n'a pas trois niveaux"},
    {ZipMessages::PeResourceFaultBase + 16, u"une entrée de ressource se trouve hors de la section de ressources"},
    {ZipMessages::PeResourceFaultBase + 17, u"les données d'une ressource se trouvent hors de la section de ressources"},
    {ZipMessages::PeResourceFaultBase + 18, u"les ressources annoncent plus de données qu'aucun programme n'en contient"},
    {ZipMessages::PeResourceFaultBase + 19, u"l'icône n'est pas un fichier d'icône valide (une image se trouve hors du fichier)"},
    {ZipMessages::VersionBlockTooLong, u"les informations de version occupent %d octets, plus que les 65 535 que contient une ressource de version"},
    // Ours: why the settings for an executable cannot be used.
    {ZipMessages::ProblemLicenceUnreadable, u"impossible de lire la licence %s : %s"},
    {ZipMessages::ProblemLicenceNotUtf8, u"la licence %s n'est pas un texte UTF-8"},
    {ZipMessages::ProblemLicenceEmpty, u"la licence %s est vide"},
    {ZipMessages::ProblemVersionNotNumbers, u"la version du produit « %s » n'est pas formée de quatre nombres au plus séparés par des points (1.2.3)"},
    {ZipMessages::ProblemCertificateUnreadable, u"impossible de lire le certificat de signature %s"},
    {ZipMessages::ProblemPasswordFileUnreadable, u"impossible de lire le fichier du mot de passe du certificat %s"},
    {ZipMessages::FileMissing, u"fichier introuvable"},
    {ZipMessages::FileNotRegular, u"ce n'est pas un fichier ordinaire"},
    {ZipMessages::FileLargerThan, u"plus de %d Mo"},
    // Ours: what a message adds (why the stub cannot take an entry, what is
    // damaged, a limit).
    {ZipMessages::StubLacksMethod, u"compression %s"},
    {ZipMessages::StubLacksMethodNumber, u"méthode de compression %d"},
    {ZipMessages::StubNameControlCharacter, u"un caractère de contrôle dans son nom"},
    {ZipMessages::StubStrongEncryption, u"chiffrement fort"},
    {ZipMessages::StubUnknownAes, u"chiffrement AES de type inconnu"},
    {ZipMessages::EntriesOverlap, u"%d entrées partagent leurs données avec une autre entrée"},
    {ZipMessages::DamagedRecordPastCount, u"un enregistrement endommagé suit les %d comptés"},
    {ZipMessages::CountsDiffer, u"%d comptées, %d dans le répertoire"},
    {ZipMessages::PasswordTooLong, u"%d octets au plus"},
    {ZipMessages::IconLibraryOtherVersion, u"%s est d'une autre version que ce programme"},
    {ZipMessages::IconLibraryNoEntry, u"il manque un point d'entrée à %s"},
    // Ours: the stub of a new executable could not be written, so nothing
    // was added to it.
    {ZipMessages::EmptySfxFailed, u"Erreur - le nouvel exécutable n'a pu être créé : rien n'a été ajouté (code %d)"},
    {ZipMessages::NothingToAdd, u"Erreur - aucun fichier à compresser!"},
    {ZipMessages::UnattendedWithoutPassword, u"Action sans surveillance impossible à accomplir sans mot de passe"},
    {ZipMessages::FreshenOnSpannedArchive, u"Les fonctions de rafraîchissement (AddFreshen) et de mise à jour (AddUpdate) ne sont pas possibles sur une archive fragmentée"},
    {ZipMessages::NothingToDelete, u"Erreur - Aucun fichier n'est sélectionné pour effacement"},
    {ZipMessages::UnzipLibraryFailed, u"Erreur fatale dans UnzLib.DLL: exception d'arrêt"},
    {ZipMessages::UnattendedExtractIncomplete, u"Avertissement - Extraction effectuée sans surveillance: il est possible que certains fichiers n'aient pas été extraits"},
    {ZipMessages::ZipLibraryLoaded, u"ZIPLIB chargée"},
    {ZipMessages::ZipLibraryNoExec, u"ZipLibExec : fonction introuvable dans ZIPLIB.DLL!"},
    {ZipMessages::ZipLibraryNoVersion, u"GetZipLibVersion : fonction introuvable dans ZIPLIB.DLL!"},
    {ZipMessages::ZipLibraryNotFound, u"ZIPLIB.DLL : librairie introuvable!"},
    {ZipMessages::UnzipLibraryLoaded, u"UNZLIB chargée!"},
    {ZipMessages::UnzipLibraryNoExec, u"UnzLibExec : fonction introuvable dans UNZLIB.DLL!"},
    {ZipMessages::UnzipLibraryNoVersion, u"GetUnzLibVersion : fonction introuvable dans UNZLIB.DLL!"},
    {ZipMessages::UnzipLibraryNotFound, u"UNZLIB.DLL : librairie introuvable!"},
    // Each text of the executable's header holds at most 255 bytes (the
    // ones too long follow).
    {ZipMessages::SfxTextsTooLong, u"Erreur - le titre, le dossier d'extraction, la commande et le message ne peuvent contenir que 255 octets chacun ; trop long :"},
    {ZipMessages::StubNotFound, u"Erreur - SFXSTUB.BIN : exécutable introuvable!"},
    // Ours: a stub cut short or damaged would make an executable that
    // cannot start.
    {ZipMessages::StubDamaged, u"Erreur - SFXSTUB.BIN n'est pas un exécutable Windows complet"},
    // Ours: the icons, the version details and the licence are written into
    // the stub's resources, which must be understood exactly first.
    {ZipMessages::StubResourcesUnusable, u"Erreur - Les ressources de SFXSTUB.BIN ne peuvent être réécrites"},
    {ZipMessages::SfxIconUnusable, u"Erreur - L'icône n'est pas un fichier d'icône valide"},
    // Ours: signing asked for, and it cannot be done; the tool's own
    // words follow the second one.
    {ZipMessages::SigningToolMissing, u"Erreur - osslsigncode est introuvable (paquet Debian osslsigncode) : l'exécutable ne peut être signé ; aucun exécutable n'a été écrit"},
    {ZipMessages::SigningFailed, u"Erreur - l'exécutable n'a pas pu être signé ; aucun exécutable n'a été écrit. osslsigncode a répondu :"},
    {ZipMessages::InputNotZip, u"Erreur: le fichier d'entrée n'a pas un format ZIP valide"},
    // Ours: shifting offsets past 4 GiB without Zip64 records would corrupt the archive.
    {ZipMessages::OffsetsNeedZip64, u"Erreur - L'archive dépasse 4 Go : ses positions ne peuvent être décalées sans enregistrements Zip64"},
    {ZipMessages::NoExeGiven, u"Erreur - aucun fichier d'extension .EXE n'a été spécifié"},
    {ZipMessages::InputNotExe, u"Erreur: le fichier d'entrée n'est pas un fichier exécutable .EXE"},
    {ZipMessages::UnknownSfxType, u"Erreur: Impossible de déterminer le type de l'archive SFX"},
    {ZipMessages::InputMissing, u"Le fichier spécifié en entrée n'existe pas"},
    {ZipMessages::ZipOpenFailed, u"Le fichier Zip n'a pas pu être ouvert"},
    {ZipMessages::InvalidDrive, u"Lecteur non valide: %s"},
    {ZipMessages::UndefinedDrive, u"Lecteur non défini: %s"},
    {ZipMessages::VolumeLabelFailed, u"Le nom de volume n'a pas pu être attribué"},
    {ZipMessages::NoMemoryForMessageBox, u"Mémoire insuffisante pour afficher la boîte de dialogue (MsgBox)"},
    {ZipMessages::Cancelled, u"Opération annulée par l'utilisateur"},
    {ZipMessages::InputSeekFailed, u"Erreur de positionnement dans le fichier d'entrée"},
    {ZipMessages::OutputCreateFailed, u"Erreur de création du fichier de sortie"},
    {ZipMessages::OutputWriteFailed, u"Erreur d'écriture sur le fichier de sortie"},
    {ZipMessages::EndOfCentralDirReadFailed, u"Erreur de lecture de la fin du répertoire central"},
    {ZipMessages::LocalHeaderReadFailed, u"Erreur de lecture d'un en-tête local"},
    {ZipMessages::CentralHeaderReadFailed, u"Erreur de lecture d'un en-tête central"},
    {ZipMessages::LocalSignatureWrong, u"La signature d'un en-tête local est erronnée"},
    {ZipMessages::CentralSignatureWrong, u"La signature d'un en-tête central est erronée"},
    {ZipMessages::LocalNameReadFailed, u"Erreur de lecture d'un nom de fichier local"},
    {ZipMessages::CentralNameReadFailed, u"Erreur de lecture d'un nom de fichier central"},
    {ZipMessages::LocalExtraReadFailed, u"Erreur de lecture d'un champ local complémentaire"},
    {ZipMessages::CentralExtraReadFailed, u"Erreur de lecture d'un champ central complémentaire"},
    {ZipMessages::DataDescriptorFailed, u"Erreur d'accés en lecture/écriture de la zone du descripteur de données"},
    {ZipMessages::CompressedDataReadFailed, u"Erreur de lecture des données compressées"},
    {ZipMessages::FileCommentReadFailed, u"Erreur de lecture de commentaire de fichier"},
    {ZipMessages::ArchiveCommentWriteFailed, u"Erreur d'écriture de commentaire d'archive"},
    {ZipMessages::SpanFailed, u"Erreur inattendue dans les fonctions ReadSpan() ou WriteSpan()"},
    {ZipMessages::UnattendedSpanning, u"L'écriture d'archive sans surveillance sur plusieurs disques n'est pas supportée"},
    {ZipMessages::LocalHeaderNotFound, u"En-tête local introuvable dans la structure interne de l'archive"},
    {ZipMessages::TemporaryCreateFailed, u"Le fichier temporaire n'a pu être créé"},
    {ZipMessages::LocalHeaderWriteFailed, u"Erreur d'écriture d'un en-tête local"},
    {ZipMessages::CentralHeaderWriteFailed, u"Erreur d'écriture de l'en-tête central"},
    {ZipMessages::EndOfCentralDirWriteFailed, u"Erreur lors de l'écriture de la fin du répertoire central"},
    {ZipMessages::SpanMarkReadFailed, u"Erreur de lecture de la signature locale étendue"},
    {ZipMessages::DiskFull, u"Espace disque insuffisant sur le disque sélectionné"},
    {ZipMessages::InsertLastDisk, u"Insérer le dernier disque"},
    {ZipMessages::InsertVolume, u"Insérer le volume n°%.1d sur %.1d"},
    {ZipMessages::InDrive, u"\ndans le lecteur: %s"},
    {ZipMessages::NotZipFormat, u"L'archive sélectionnée n'a pas un format ZIP correct"},
    {ZipMessages::FirstDiskInsertLast, u"Ceci est le premier disque d'une sauvegarde,\ninsérer le dernier disque"},
    {ZipMessages::NthDiskInsertLast, u"Ceci est le %dème disque d'une sauvegarde,\ninsérer le dernier disque"},
    {ZipMessages::FileExistsOverwrite, u"Un fichier %s est déjà présent.\nEtes-vous sûr de vouloir écraser ce fichier"},
    {ZipMessages::DiskOverwriteWarning, u"ATTENTION: Le disque actuellement inséré est le disque n°%d!!!\nEtes-vous sûr de vouloir écraser son contenu"},
    {ZipMessages::SfxCannotSpan, u"Erreur - Les archives auto-extractibles (.exe) ne peuvent être fragmentées"},
    {ZipMessages::CentralNameCopyFailed, u"Erreur de copie du nom de fichier de la structure CEH"},
    {ZipMessages::EndOfCentralDirSkipFailed, u"Erreur de positionnement lors de l'omission de la structure EOC"},
    {ZipMessages::ArchiveCommentCopyFailed, u"Erreur de copie du commentaire de l'archive ZIP"},
    {ZipMessages::FirstFileChooseLast, u"Ceci est le premier fichier d'une sauvegarde,\nsélectionner le dernier fichier"},
};

const QHash<int, const char16_t *> &messageIndex()
{
    // Built from kMessages on the first call only; C++ runs this initialisation once, even when
    // several threads make the first call together.
    static const QHash<int, const char16_t *> index = [] {
        QHash<int, const char16_t *> h;
        // QHash::insert replaces an existing key, so if two rows shared an id, the later row's
        // text would be the one looked up.
        for (const MessageRow &row : kMessages)
            h.insert(row.id, row.text);
        return h;
    }();
    return index;
}

// One translation for the whole program, held in a function-local static so it exists before
// anything calls setTranslation or text.
ZipMessages::Translation &lentTranslation()
{
    static ZipMessages::Translation translation;
    return translation;
}

} // namespace

void ZipMessages::setTranslation(Translation translation)
{
    // Replaces whatever translation was set before; every later call to text, and so to filled,
    // consults the new one.
    lentTranslation() = std::move(translation);
}

// Resolves an id in two steps: the translation when it tests true and yields a text, otherwise the
// built-in table. A translation returning nullopt for an id therefore falls back to the table text
// rather than hiding it, and nullopt comes back only when neither source knows the id.
std::optional<QString> ZipMessages::text(int id)
{
    if (const Translation &translation = lentTranslation())
        if (std::optional<QString> translated = translation(id))
            return translated;
    // value with a nullptr default gives null for an id absent from the table, which the next test
    // turns into nullopt.
    const char16_t *text = messageIndex().value(id, nullptr);
    if (!text)
        return std::nullopt;
    // The table text is UTF-16 already, so it is turned into a QString without any conversion from
    // another encoding.
    return QString::fromUtf16(text);
}

// Lists the table's ids in row order, counting the PeResourceFaultBase offsets as they are
// computed; the translation plays no part, so ids it alone supplies do not appear.
QList<int> ZipMessages::ids()
{
    QList<int> all;
    for (const MessageRow &row : kMessages)
        all << row.id;
    return all;
}

// The text used when no message exists for an id; it names the id in English, e.g. id 42 ends in
// "Missing String ID is: 42".
QString ZipMessages::missingText(int id)
{
    return QStringLiteral("The message table is probably not linked to the executable\n"
                          "Missing String ID is: ")
        + QString::number(id);
}

QString ZipMessages::filled(int id, const QList<QVariant> &args)
{
    // When the id is unknown, the missing-id text is formatted instead; it holds no '%', so the
    // args are then ignored.
    return format(text(id).value_or(missingText(id)), args);
}

// Fills the pattern's specifiers from args strictly in order, one argument per %d or %s, while %%
// takes none. Anything it does not understand is copied as written rather than dropped.
QString ZipMessages::format(const QString &pattern, const QList<QVariant> &args)
{
    QString out;
    // Only an initial capacity, a guess that filled values add a little length; the string still
    // grows as needed.
    out.reserve(pattern.size() + 16);
    // Index of the next unused argument; it only moves forward, so arguments cannot be reordered
    // or reused.
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // Ordinary characters are copied as they are, and so is a '%' that ends the pattern, since
        // nothing follows it to read.
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        // %d, %s and %.Nd (at least N digits); %% is a percent sign.
        qsizetype j = i + 1;
        // Width given by a ".N" between '%' and 'd': "%.1d" gives 1, and no dot leaves 0, which
        // pads nothing.
        int minDigits = 0;
        // Digits after the dot accumulate left to right, so ".12" gives 12; a dot with no digits
        // gives 0.
        if (pattern[j] == '.') {
            ++j;
            while (j < pattern.size() && pattern[j].isDigit())
                minDigits = minDigits * 10 + pattern[j++].digitValue();
        }
        // A specifier is filled only when a 'd' or 's' follows and an argument is left; with the
        // arguments used up, "%d" falls through to the last branch and is copied as written.
        if (j < pattern.size() && (pattern[j] == 'd' || pattern[j] == 's') && next < args.size()) {
            const QVariant &arg = args[next++];
            if (pattern[j] == 'd') {
                const qlonglong n = arg.toLongLong();
                // The magnitude is padded and the sign put in front of the zeros: -5 under "%.3d"
                // becomes "-005", and 7 under "%.1d" stays "7".
                QString digits = QString::number(n < 0 ? -n : n).rightJustified(minDigits, '0');
                out += (n < 0 ? QStringLiteral("-") : QString()) + digits;
            } else {
                // For %s the argument is converted with QVariant::toString, so numbers may be
                // passed to %s as well.
                out += arg.toString();
            }
            // Moves to the specifier's last character; the loop's ++i then continues just past it,
            // skipping the ".N" digits already read.
            i = j;
        } else if (pattern[j] == '%') {
            // "%%" gives one percent sign and takes no argument.
            out += '%';
            i = j;
        } else {
            // An unknown specifier such as "%x" copies only its '%'; the loop then resumes at the
            // next character, so the rest is copied as ordinary text and "%x" comes out unchanged.
            out += pattern[i];
        }
    }
    return out;
}
