#pragma once
// The parameter table: every setting and run-time value shared between
// modules, read and written by number. Ids 0..625 are persistent (a change
// marks the id dirty and wakes the settings writer), 626..756 live in memory.
//
// Values are stored little-endian in their group's block, which is the
// group's file or record image byte for byte; get and set copy the stored
// bytes. NVM_paramGetValue/NVM_paramSetValue convert values of up to four
// bytes explicitly, whatever the processor's byte order.
//
// Every value and dirty flag is guarded by one lock, held only for the copy,
// so a reader never sees half of a write and the settings writer takes a
// consistent image of a group.

#include <cstdint>

using ParamId = std::uint16_t;
struct RtcTimeDate;

inline constexpr ParamId PARAM_COUNT = 757;
inline constexpr ParamId PARAM_LAST_PERSISTENT = 625;

// A parameter's storage and the number of bytes get and set copy.
struct ParamEntry {
    std::uint8_t* value;
    std::uint16_t length;
};

// Copies the parameter's bytes into out: 1, or 0 for an unknown id.
int NVM_paramGet(ParamId id, void* out);
// 1 when the value changed (persistent ids are marked dirty and the writer
// woken), 0 when it was equal or the id unknown.
int NVM_paramSet(ParamId id, const void* in);
// For mirrored one- and two-byte settings: a change is also sent to the other
// boards (the send's result is returned); unchanged returns 0. A parameter of
// another length is refused.
int NVM_paramSetNotify8(ParamId id, const std::int8_t* in, std::uint8_t setting_id);
int NVM_paramSetNotify16(ParamId id, const std::uint16_t* in, std::uint8_t setting_id);
// Stores a time as the 7-byte stamp (second, minute, hour, day, month, year
// since 2000, weekday) the stamp parameters hold; as NVM_paramSet.
int NVM_paramSetStamp(ParamId id, const RtcTimeDate& t);
// The number of bytes get and set copy for an id (0 for an unknown id).
std::uint16_t NVM_paramLength(ParamId id);

// A value of up to four bytes as a number (0 for an unknown or longer id).
std::uint32_t NVM_paramGetValue(ParamId id);
// Stores the low bytes of value as the parameter's length says; as NVM_paramSet.
int NVM_paramSetValue(ParamId id, std::uint32_t value);
// Stores value and returns the value it replaced, in one step under the
// table's lock, so that a writer in another thread is never lost between a
// read and a clear (0 and nothing stored for an unknown or longer id).
std::uint32_t NVM_paramExchangeValue(ParamId id, std::uint32_t value);
// Adds delta to a counter of up to four bytes in one read-change-write under
// the table's lock, wrapping at the parameter's width, so that an add in one
// thread and an exchange (a roll-over) in another never undo each other.
// Returns the new value (0 and nothing stored for an unknown or longer id).
std::uint32_t NVM_paramAddValue(ParamId id, std::uint32_t delta);
// Stores desired only while the value is still expected, in one step under
// the table's lock; returns whether it stored. A writer in another thread
// that changed the value in between keeps its value.
bool NVM_paramCompareSetValue(ParamId id, std::uint32_t expected, std::uint32_t desired);

// For record accessors that change stored values in place: marks the
// persistent id dirty and wakes the settings writer.
void NVM_paramMarkDirty(ParamId id);
bool NVM_paramIsDirty(ParamId id);

// The per-vat UI view state (parameters 690 and 691). A one-vat fryer keeps
// its only view's state in 691 whatever the view index; on a split fryer
// view 0 is 690 and view 1 is 691. The parameter of a view (PARAM_COUNT for
// a view above 1 on a split fryer, which get and set ignore).
ParamId NVM_vatViewStateParam(std::uint8_t vat);
void NVM_vatViewStateGet(std::uint8_t vat, std::uint8_t* out);
void NVM_vatViewStateSet(std::uint8_t vat, const std::uint8_t* in);

// The configuration map written remotely by other boards (1477 entries).
int NVM_DB_configIndexValid(std::uint16_t index);
int NVM_DB_configLengthCheck(std::uint16_t index, std::uint16_t length);
// Copies an item of `length` bytes into the entry, zero-filling the rest of a
// longer entry; refuses an invalid index, an empty item and one longer than
// the entry. 1 when accepted. Marks nothing dirty.
int NVM_DB_configSet(std::uint16_t index, const void* in, std::uint16_t length);
// The current bytes of an entry (tests and the block-transfer sender); the
// number of bytes copied, 0 for an unknown index.
std::uint16_t NVM_DB_configGet(std::uint16_t index, void* out, std::uint16_t size);
