// The terminal program's text tables: the back end's status and error codes,
// the configuration-file fault codes, the B-channel states, the ISDN modes
// and permanent-connection types. The twin tables (E English, D German) share
// their indexes; the look-ups below pick one by `English` and never index
// past a table.
#pragma once

#include <string>

constexpr int ASCII_ERROR_CODES = 15;    // entries of ASCIIHS_ErrorE/D (codes 0-14)
constexpr int ASCII_FILE_ERRORS = 17;    // entries of ASCIIFErrStringsE/D (codes 0-16)
constexpr int ASCII_CHANNEL_STATES = 6;  // entries of ASCIIStatusE/D (states 0-5)
constexpr int ASCII_OP_MODES = 5;        // entries of ASCIIOpModes

extern const char* const ASCIIHS_ErrorE[ASCII_ERROR_CODES];
extern const char* const ASCIIHS_ErrorD[ASCII_ERROR_CODES];
extern const char* const ASCIIFErrStringsE[ASCII_FILE_ERRORS];
extern const char* const ASCIIFErrStringsD[ASCII_FILE_ERRORS];
extern const char* const ASCIIStatusE[ASCII_CHANNEL_STATES];
extern const char* const ASCIIStatusD[ASCII_CHANNEL_STATES];
// ISDN modes at their code (0, 1), permanent-connection types 1-3 at type + 1.
extern const char* const ASCIIOpModes[ASCII_OP_MODES];

// What a value outside its table is shown as.
constexpr const char* ASCII_UNKNOWN_TEXT = "unbekannt";

// The text in the user's language.
const char* ASCIIMsg(const char* english, const char* german);

// Text of a status or error code 1-14, or null for any other code.
const char* ASCIIErrorText(int code);

// Text of a configuration-file fault 1-16; "(Wrong Value)" in the user's
// language for any other code.
const char* ASCIIFileErrorText(int code);

// Text of a B-channel state; states outside 0-5 read as 0 (free).
const char* ASCIIStatusText(int state);

// Text of an ISDN mode (0, 1), else ASCII_UNKNOWN_TEXT.
const char* ASCIIModeText(int mode);

// Text of a permanent-connection type 1-3, the empty text for 0, else
// ASCII_UNKNOWN_TEXT.
const char* ASCIILineTypeText(int type);

// A message in both languages.
struct ASCIITwin {
    const char* english;
    const char* german;
};

// The message in the user's language.
const char* ASCIIText(const ASCIITwin& text);

// ": " and the system's words for `error` (an errno value), or the empty
// text for 0.
std::string ASCIIReason(int error);

// ------------------------------------------------ messages of this program

// A run that failed wrote what only the report held into the report file.
constexpr ASCIITwin ASCII_T_REPORT_IN_FILE = {
    "The values read are in %s\n",
    "Die gelesenen Werte stehen in %s\n",
};

// The run ended before its report was complete: the file at the name of -f
// stays as it was.
constexpr ASCIITwin ASCII_T_REPORT_FILE_KEPT = {
    "The file %s is kept as it was: the report is not complete\n",
    "Die Datei %s bleibt unveraendert: der Bericht ist nicht vollstaendig\n",
};

// The report stream failed: what only it held follows on standard error.
constexpr ASCIITwin ASCII_T_REPORT_ON_STDERR = {
    "The values that could not be written follow:\n",
    "Die Werte, die nicht geschrieben werden konnten, folgen:\n",
};

// Where what only the report held goes when neither the report stream nor
// standard error takes it (the terminal went away), beside the emergency
// copy; and what the user is told of it.
constexpr const char* ASCII_HELD_REPORT_FILE = "/tmp/save.acc";
constexpr ASCIITwin ASCII_T_REPORT_SAVED_TO = {
    "The values that could not be written were saved to file %s\n",
    "Die Werte, die nicht geschrieben werden konnten, wurden in der Datei %s gesichert\n",
};
constexpr ASCIITwin ASCII_T_REPORT_NOT_SAVED = {
    "Error: the values that could not be written could not be saved to %s either\n",
    "Fehler: die Werte, die nicht geschrieben werden konnten, konnten auch nicht in %s "
    "gesichert werden\n",
};

// A standard output (or error) that nobody reads took nothing until the end
// of the run had waited for it that many seconds.
constexpr ASCIITwin ASCII_T_OUTPUT_STALLED = {
    "Error: %s took nothing for %d seconds\n",
    "Fehler: %s hat %d Sekunden lang nichts angenommen\n",
};

// Behind a router that shares its address with another one, in the router
// list and the overview.
constexpr ASCIITwin ASCII_T_SAME_ADDRESS_MARK = {"  <- same address", "  <- gleiche Adresse"};

// A read and reset walk did not finish: how far it came.
constexpr ASCIITwin ASCII_T_WALK_BROKEN_OFF = {
    "Error: accounting broken off after %d of %d line targets; the counters shown have "
    "been reset in the router\n",
    "Fehler: Abrechnung nach %d von %d Gegenstellen abgebrochen; die gezeigten Zaehler "
    "wurden im Router zurueckgesetzt\n",
};

// ... and the line target whose reset may have gone out unanswered.
constexpr ASCIITwin ASCII_T_WALK_PENDING = {
    "The router may also have reset the counters of %s (%s); their values did not arrive\n",
    "Der Router hat moeglicherweise auch die Zaehler von %s (%s) zurueckgesetzt; ihre Werte "
    "kamen nicht an\n",
};

// The run was asked to end while the reply to a reset of counters was
// awaited: it ends once that reply is in (or the router gave up).
constexpr ASCIITwin ASCII_T_END_WAITS_FOR_RESET = {
    "Waiting for the counters of %s (%s), which the router is resetting; interrupt again to "
    "end at once and lose them\n",
    "Warte auf die Zaehler von %s (%s), die der Router gerade zuruecksetzt; erneutes "
    "Unterbrechen beendet sofort, und sie gehen verloren\n",
};

// A line target whose reset the router may have made twice: the values shown
// are lower bounds of what it cleared.
constexpr ASCIITwin ASCII_T_COUNTERS_AT_LEAST = {
    "at least these counts (the router may have reset them twice):\n",
    "mindestens diese Zaehlerstaende (der Router hat sie moeglicherweise zweimal "
    "zurueckgesetzt):\n",
};
constexpr ASCIITwin ASCII_T_COUNTERS_AT_LEAST_ERROR = {
    "Error: the router may have reset some counters twice; they are shown as \"at least\"\n",
    "Fehler: der Router hat manche Zaehler moeglicherweise zweimal zurueckgesetzt; sie sind "
    "als \"mindestens\" gezeigt\n",
};

// Why a data file cannot be read: something other than a file stands there.
constexpr ASCIITwin ASCII_T_NOT_REGULAR = {"not a regular file", "keine regulaere Datei"};

// The configuration file of linetarget cannot be opened, or has a fault.
constexpr ASCIITwin ASCII_T_CONFIG_CANNOT_OPEN = {
    "Error during loading configuration. Can not open file %s%s\n",
    "Fehler beim Laden der Konfiguration. Datei %s kann nicht geoeffnet werden%s\n",
};
constexpr ASCIITwin ASCII_T_CONFIG_FAULT = {
    "Error %s during loading configuration. line %d column %d of %s\n",
    "Fehler %s beim Laden der Konfiguration in Zeile %d Spalte %d der Datei %s\n",
};

// The write that the break-off question was about ended before the answer.
constexpr ASCIITwin ASCII_T_WRITE_ENDED_FIRST = {
    "The write has ended; nothing is broken off\n",
    "Das Schreiben ist beendet; es wird nichts abgebrochen\n",
};

// The router refused the open because the password did not come in time.
constexpr ASCIITwin ASCII_T_PASSWORD_TOO_LATE = {
    "The router refused the connection: the password was not given in time\n",
    "Der Router hat die Verbindung abgelehnt: das Passwort kam nicht rechtzeitig\n",
};

// The progress line.
constexpr ASCIITwin ASCII_T_PROGRESS_READING = {
    "Reading the router's tables ... %d s",
    "Lese die Tabellen des Routers ... %d s",
};
constexpr ASCIITwin ASCII_T_PROGRESS_WRITING = {
    "Writing the tables into the router ... %d s",
    "Schreibe die Tabellen in den Router ... %d s",
};
constexpr ASCIITwin ASCII_T_PROGRESS_COUNTERS = {
    "Reading the counters: %d of %d line targets ... %d s",
    "Lese die Zaehler: %d von %d Gegenstellen ... %d s",
};
constexpr ASCIITwin ASCII_T_PROGRESS_RESETS = {
    "Reading and resetting the counters: %d of %d line targets ... %d s",
    "Lese und loesche die Zaehler: %d von %d Gegenstellen ... %d s",
};

// The line monitor has had no report for a while, and has one again.
constexpr ASCIITwin ASCII_T_MONITOR_SILENT = {
    "No report from the router for %d seconds\n",
    "Seit %d Sekunden keine Meldung vom Router\n",
};
constexpr ASCIITwin ASCII_T_MONITOR_BACK = {
    "The router reports again\n",
    "Der Router meldet sich wieder\n",
};

// A line target whose layer-2 parameters no definition matches, and what
// "qorvel.pro" (its path is the first %s of the last two) can take for it.
constexpr ASCIITwin ASCII_T_UNKNOWN_TARGET = {
    "Line target %s (%s): %s blocksize=%u addr_a=%u addr_b=%u modulo=%u windowsize=%u\n",
    "Verbindungsziel %s (%s): %s blocksize=%u addr_a=%u addr_b=%u modulo=%u windowsize=%u\n",
};
constexpr ASCIITwin ASCII_T_UNKNOWN_DEFINITION = {
    "  to define it, add this line to %s:\n"
    "  2:x75_%d base=x75 blocksize=%u addr_a=%u addr_b=%u modulo=%u windowsize=%u\n",
    "  zur Definition diese Zeile in %s eintragen:\n"
    "  2:x75_%d base=x75 blocksize=%u addr_a=%u addr_b=%u modulo=%u windowsize=%u\n",
};
// routerconfig: "qorvel.add" (its shown name) has been written; the
// dialogue goes on.
constexpr ASCIITwin ASCII_T_UNKNOWN_ADD_ONLY = {
    "Router contains unknown protocols, the\ndefinitions of which have been saved in\n%s.\n",
    "Der Router enthaelt undefinierte Protokolle, deren\nDefinition in %s gesichert wurden.\n",
};
constexpr ASCIITwin ASCII_T_UNKNOWN_NOT_DEFINABLE = {
    "  no definition in %s can describe it: only x75 with modulo 8 or 128 and a window "
    "below it can be defined\n",
    "  keine Definition in %s kann es beschreiben: nur x75 mit Modulo 8 oder 128 und einem "
    "kleineren Fenster kann definiert werden\n",
};
constexpr ASCIITwin ASCII_T_PROGRESS_PREPARING = {
    "Firmware download: preparing the router ... %d s",
    "Firmwaredownload: Router wird vorbereitet ... %d s",
};
constexpr ASCIITwin ASCII_T_PROGRESS_LOADING = {
    "Firmware download: %d %% sent ... %d s",
    "Firmwaredownload: %d %% gesendet ... %d s",
};
constexpr ASCIITwin ASCII_T_PROGRESS_RESTART = {
    "Firmware download: all sent, waiting for the router to respond ... %d s",
    "Firmwaredownload: alles gesendet, warte auf Meldung vom Router ... %d s",
};

// The router came back after the download, but not with the image sent.
constexpr ASCIITwin ASCII_T_FIRMWARE_NOT_TAKEN = {
    "Error during firmware download: the router came back with its old firmware; the new "
    "firmware was not loaded\n",
    "Fehler waehrend des Firmwaredownloads: der Router meldet sich mit seiner alten Firmware; "
    "die neue Firmware wurde nicht geladen\n",
};

// Why a firmware image is refused (after ": ").
constexpr ASCIITwin ASCII_T_IMAGE_TOO_LARGE = {
    "it is too large; a download can carry at most %ld bytes",
    "sie ist zu gross; ein Download kann hoechstens %ld Bytes uebertragen",
};
constexpr ASCIITwin ASCII_T_IMAGE_TOO_SMALL = {
    "it is smaller than the %ld bytes of a firmware image",
    "sie ist kleiner als die %ld Bytes eines Firmware-Images",
};
constexpr ASCIITwin ASCII_T_IS_FIFO = {"it is a FIFO, not a regular file",
                                       "es ist ein FIFO, keine regulaere Datei"};
constexpr ASCIITwin ASCII_T_IS_DEVICE = {"it is a device, not a regular file",
                                         "es ist ein Geraet, keine regulaere Datei"};
constexpr ASCIITwin ASCII_T_IMAGE_NO_MARKER = {
    "it is not a firmware image (its marker is missing)",
    "sie ist kein Firmware-Image (die Kennung fehlt)",
};
constexpr ASCIITwin ASCII_T_IMAGE_NO_ROOM = {
    "its patch area cannot hold the configuration",
    "ihr Patchbereich kann die Konfiguration nicht aufnehmen",
};

// The router named with -ip is a name that does not resolve to an address.
constexpr ASCIITwin ASCII_T_NAME_DOES_NOT_RESOLVE = {
    "Error: the router name %s does not resolve to an address\n",
    "Fehler: der Routername %s laesst sich nicht in eine Adresse aufloesen\n",
};

// Failures of the network or of a router that no table names: a message
// outside the protocol, a send that failed (with the system's reason when
// the code is one, below ASCII_SYSTEM_ERROR_LIMIT).
constexpr int ASCII_SYSTEM_ERROR_LIMIT = 4096;
constexpr ASCIITwin ASCII_T_OUTSIDE_PROTOCOL = {
    "Error: the router sent a message outside the protocol\n",
    "Fehler: der Router hat eine Nachricht ausserhalb des Protokolls gesendet\n",
};
constexpr ASCIITwin ASCII_T_CANNOT_REACH = {
    "Error: the router cannot be reached\n",
    "Fehler: der Router ist nicht erreichbar\n",
};
constexpr ASCIITwin ASCII_T_UNKNOWN_STATUS = {
    "Error: the router answered with status %d, which this program does not know\n",
    "Fehler: der Router antwortete mit dem unbekannten Status %d\n",
};
constexpr ASCIITwin ASCII_T_CANNOT_REACH_BECAUSE = {
    "Error: the router cannot be reached: %s\n",
    "Fehler: der Router ist nicht erreichbar: %s\n",
};

// What the router answered after a download it did not take: its address,
// firmware version and operating mode.
constexpr ASCIITwin ASCII_T_DOWNLOAD_ANSWERED = {
    "The router answers at %s with firmware %s, %s; whether it still holds its tables is not "
    "known\n",
    "Der Router antwortet unter %s mit Firmware %s, %s; ob er seine Tabellen noch hat, ist "
    "nicht bekannt\n",
};

// A download that failed or was broken off once the whole image had gone
// to the reset router: whether it runs the new image was not seen.
constexpr ASCIITwin ASCII_T_DOWNLOAD_OUTCOME_UNKNOWN = {
    "The router has been reset and sent the whole new image; whether it runs it now is not "
    "known\n",
    "Der Router wurde zurueckgesetzt und hat das ganze neue Image erhalten; ob er es jetzt "
    "ausfuehrt, ist nicht bekannt\n",
};

// A download that failed after the router dropped its tables.
constexpr ASCIITwin ASCII_T_RESET_WITHOUT_CONFIGURATION = {
    "The router has been reset and is now without configuration\n",
    "Der Router wurde zurueckgesetzt und hat jetzt keine Konfiguration\n",
};

// What a download will cost the router's tables, said in the summary.
constexpr ASCIITwin ASCII_T_DOWNLOAD_ERASES = {
    "The new permanent connection needs empty tables: the download erases every line "
    "target, route and filter rule\n",
    "Die neue Festverbindung braucht leere Tabellen: der Download loescht alle "
    "Verbindungsziele, Routen und Filterregeln\n",
};
constexpr ASCIITwin ASCII_T_DOWNLOAD_LEAVES_OUT = {
    "No definition describes the protocols of these line targets; they cannot be written "
    "into the firmware and will be lost:\n",
    "Keine Definition beschreibt die Protokolle dieser Verbindungsziele; sie koennen nicht in "
    "die Firmware geschrieben werden und gehen verloren:\n",
};
// Its place, host, number and protocols.
constexpr ASCIITwin ASCII_T_LEFT_OUT_LINE = {"  %d: %s %s (%s)\n", "  %d: %s %s (%s)\n"};
// Asked after the save's yes when line targets would be lost; no is the
// default and sends nothing.
constexpr ASCIITwin ASCII_T_DOWNLOAD_WITHOUT = {
    "Download without these line targets (y/n) [n] --> ",
    "Download ohne diese Verbindungsziele (j/n) [n] --> ",
};
// The copy of the tables as read, made before a download that loses
// entries, could not be written.
constexpr ASCIITwin ASCII_T_DOWNLOAD_NOT_STARTED = {
    "Firmware download not started\n",
    "Firmwaredownload nicht gestartet\n",
};

// What a settings save that did not finish leaves in the router, for each
// change it was to make (the second %s of the first three).
constexpr ASCIITwin ASCII_T_CHANGE_TAKEN = {"The router took the %s\n",
                                            "Der Router hat %s uebernommen\n"};
constexpr ASCIITwin ASCII_T_CHANGE_NOT_TAKEN = {"The router did not take the %s\n",
                                                "Der Router hat %s nicht uebernommen\n"};
constexpr ASCIITwin ASCII_T_CHANGE_MAYBE_TAKEN = {
    "The router may or may not have taken the %s\n",
    "Der Router hat %s moeglicherweise uebernommen, moeglicherweise nicht\n",
};
// The router chosen from the list no longer answers at its address: the
// hardware address chosen, the address, and the one that answers there now.
constexpr ASCIITwin ASCII_T_OTHER_UNIT = {
    "Error: the router chosen (%s) no longer answers at %s; router %s answers there now. It "
    "was not opened\n",
    "Fehler: der gewaehlte Router (%s) antwortet nicht mehr unter %s; dort antwortet jetzt "
    "Router %s. Er wurde nicht geoeffnet\n",
};
constexpr ASCIITwin ASCII_T_NO_UNIT = {
    "Error: the router chosen (%s) no longer answers at %s. It was not opened\n",
    "Fehler: der gewaehlte Router (%s) antwortet nicht mehr unter %s. Er wurde nicht "
    "geoeffnet\n",
};

// A change the router acknowledged and never answered (it may have
// restarted before its reply left).
constexpr ASCIITwin ASCII_T_CHANGE_UNANSWERED = {
    "Error: the router acknowledged the change but never answered; it may or may not have "
    "taken it\n",
    "Fehler: der Router hat die Aenderung quittiert, aber nie beantwortet; er hat sie "
    "moeglicherweise uebernommen, moeglicherweise nicht\n",
};
constexpr ASCIITwin ASCII_T_PASSWORD_UNANSWERED = {
    "Error: the router acknowledged the password change but never answered; it may or may not "
    "have taken it, and the old password may no longer open the router\n",
    "Fehler: der Router hat die Passwortaenderung quittiert, aber nie beantwortet; er hat sie "
    "moeglicherweise uebernommen, moeglicherweise nicht, und das alte Passwort oeffnet ihn "
    "moeglicherweise nicht mehr\n",
};
constexpr ASCIITwin ASCII_T_SETTINGS_CHANGE = {
    "new settings (name, net mask, phone number)",
    "die neuen Einstellungen (Name, Netzmaske, Telefonnummer)",
};
constexpr ASCIITwin ASCII_T_PASSWORD_CHANGE = {
    "password change (with the exclusive configuration)",
    "die Passwortaenderung (mit der exklusiven Konfiguration)",
};

// Why a file named by the user was refused: it may have been laid there.
constexpr ASCIITwin ASCII_T_OTHER_USERS_FILE = {
    "it is another user's file in a directory that others may write",
    "es ist die Datei eines anderen Benutzers in einem Verzeichnis, in das andere schreiben "
    "duerfen",
};
