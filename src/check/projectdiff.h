#pragma once

#include "documents/finding.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace trellim {

// What became of a parameter, an SDO row or a PDO word from the older state
// of a project to the newer one.
enum class ChangeKind { Added, Removed, Changed };

// "added", "removed", "changed"
QString ChangeKindText(ChangeKind kind);

// One field of a change: its name as the dialog shows it ("Address Word",
// "Device ID", "Type") and its value on each side as the dialog would show
// it (numbers in decimal, a PDO length in bytes, a tick box "on" or "off").
struct FieldChange {
    QString Field;
    std::optional<QString> Old; // nullopt when the field is not on that side (an added row)
    std::optional<QString> New;
    bool FreeText = false; // a text the user typed (Mnemonic, Unit): shown in quotes

    bool operator==(const FieldChange&) const = default;
};

// One change: a general parameter (by its label; the bytes of an address
// are one parameter), an SDO row matched by its CANopen index (the n-th row
// of an index with the n-th of the other side), a PDO word or a PDO's
// length.
struct ProjectChange {
    ChangeKind Kind = ChangeKind::Changed;
    // "Device ID", "$2000", "Transmit PDO 1 word 2", "Receive PDO 4" (receive PDO 3's length)
    QString Subject;
    // Where the dialog shows it in the newer project: its document, the row
    // or PDO word, and the first changed field. A removed row has no row
    // there: its place is the document alone.
    FindingPlace Place;
    int OldRow = 0; // SDO rows: the 1-based row on each side; 0 where there is none
    int NewRow = 0;
    QList<FieldChange> Fields; // changed: the fields that differ; added, removed: every field with a value

    bool operator==(const ProjectChange&) const = default;
};

// Why a document was compared only in part or not at all: it is missing on
// one side, cannot be read, or reading stops early (the reader's stop named).
struct DocumentNote {
    QString Document;
    QString Text;         // a sentence without the document's name
    bool Differs = false; // the two sides differ in it (a document missing on one side only)

    bool operator==(const DocumentNote&) const = default;
};

// One side's configuration image: composed from its documents, or the image sent.
struct ImageSide {
    int Length = 0;
    // Why it is no whole image (a composition that stops, a damaged image
    // sent); empty when it is one.
    QString Problem;
};

struct ImageDifference {
    ImageSide Old;
    ImageSide New;
    // Bytes at the same offset that differ, plus every byte one image has past the other's end.
    qint64 DifferingBytes = 0;

    bool Identical() const { return DifferingBytes == 0; }
};

struct ProjectDiff {
    QString OldName; // how texts name each side: a folder as given, "the image sent"
    QString NewName;
    // pargen.xml, then var.xml (rows in the newer order, then the removed
    // ones), then pdo.xml (words in pdo.xml's order, each PDO's length after
    // its words).
    QList<ProjectChange> Changes;
    QList<DocumentNote> Notes;
    // The SDO rows of both sides stand in another order. On its own it is no
    // change of the configuration unless the image differs too.
    bool RowOrderDiffers = false;
    ImageDifference Image;

    // No change, no document on one side only and the same image.
    bool Equal() const;
    // The changes and notes of one document, in order.
    QList<ProjectChange> ChangesOf(const QString& document) const;
    QList<DocumentNote> NotesOf(const QString& document) const;
    // "only the order of the rows differs" or "the order of the rows differs
    // too" when RowOrderDiffers and the image differs; empty otherwise.
    QString RowOrderText() const;
};

// Compares two project folders, document by document, and the images they
// compose. Each document is read by its one reader: one missing or
// unreadable on a side is named in a note and not compared; one whose
// reading stops early is compared as far as it reads on both sides, the
// stop named. Engineering values (decoding.xml) are fields of their rows and
// words. The texts name the sides oldName and newName, the folders as given
// when empty. Never throws.
ProjectDiff CompareProjects(const QString& oldFolder, const QString& newFolder, const QString& oldName = QString(),
                            const QString& newName = QString());

// What the device would get that it does not hold: the image the project's
// documents compose now against sentImage (the image sent last), both
// decoded, as the SDO rows, PDO words and parameters they carry. The newer
// side is the project. Never throws.
ProjectDiff CompareWithSentImage(const QString& projectFolder, const QByteArray& sentImage);

// The number of changes CompareWithSentImage finds (a new row order counts
// as one); -1 when it is not known: the documents do not compose a whole
// image, or sentImage is not one.
int CountChangesSinceSent(const QString& projectFolder, const QByteArray& sentImage);

// The change as a line without its document: "Device ID: 1 -> 8",
// "$2000 row 3: Address Word 0 -> 10, Mnemonic \"T\" -> \"T1\"",
// "$2001 (was row 2): removed: Address Word 5, ...".
QString ChangeText(const ProjectChange& change);

// "identical (307 bytes)", "12 of 307 bytes differ", "12 bytes differ (old
// 297 bytes, new 307)", with the sides' problems after it.
QString ImageText(const ProjectDiff& diff);

// The comparison as text grouped by document: a line per document with
// changes or notes, an indented line per change and note, then the image line.
QString DiffText(const ProjectDiff& diff);

// {"old": ..., "new": ..., "equal": bool, "changes": [...], "notes": [...],
//  "rowOrderDiffers": bool, "image": {...}}; a change has "document",
// "place" (the one place shape), "kind", "subject", "oldRow"/"newRow" where
// there is one, and "old"/"new": objects of field name to value.
QJsonObject DiffJson(const ProjectDiff& diff);

} // namespace trellim
