#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calendar/OVEra.h"
#include "calendar/OVMonth.h"
#include "calendar/OVWeekday.h"
#include "foundation/ChangeNotifier.h"
#include "foundation/UndoHook.h"
#include "foundation/XmlSerializable.h"

class OVCalendar;

// How dates of a calendar are shown and measured. Stored values outside the list are kept.
enum OVCalendarType : int32_t {
    OVCalendarTypeAbsolute = 0,
    OVCalendarTypeFloatingWeek = 1,
    OVCalendarTypeFloatingDay = 2,
    OVCalendarTypeZeroHour = 3,
};

enum OVDateFormat : int32_t {
    OVDateFormatShort = 0,
    OVDateFormatMedium = 1,
    OVDateFormatLong = 2,
};

enum OVTimeFormat : int32_t {
    OVTimeFormat24Hour = 0,
    OVTimeFormat12Hour = 1,
};

// Generated-style base of a calendar: the persistent fields, their undoable setters and the
// three ordered collections of parts. Each collection is held twice in the same order: owning
// shared pointers, and the plain pointers the getters hand out.
class OVCalendar_Auto : public XmlSerializable, public ChangeNotifier, public UndoHook {
public:
    enum ChangeKind : int32_t {
        kName = 0,
        kNotes = 1,
        kCalendarType = 2,
        kZeroDateTS = 3,
        kWeekdayIndexAtZero = 4,
        kHoursInDay = 5,
        kDateFormat = 6,
        kTimeFormat = 7,
        kDateFormatIncludeDayName = 8,
        kEras = 9,
        kMonths = 10,
        kWeekdays = 11,
    };

    // Takes over every part of the three lists, leaving the caller's entries empty.
    static std::unique_ptr<OVCalendar> Create(OVCalendarType calendarType, int64_t zeroDateTS,
                                              int32_t weekdayIndexAtZero, int32_t hoursInDay, OVDateFormat dateFormat,
                                              OVTimeFormat timeFormat, bool dateFormatIncludeDayName,
                                              const std::string& name, const std::string& notes,
                                              std::vector<std::unique_ptr<OVEra>>& eras,
                                              std::vector<std::unique_ptr<OVMonth>>& months,
                                              std::vector<std::unique_ptr<OVWeekday>>& weekdays);

    // Fills the calendar (replacing its parts) and runs the recompute; records no undo action.
    void Init(OVCalendarType calendarType, int64_t zeroDateTS, int32_t weekdayIndexAtZero, int32_t hoursInDay,
              OVDateFormat dateFormat, OVTimeFormat timeFormat, bool dateFormatIncludeDayName, const std::string& name,
              const std::string& notes, std::vector<std::unique_ptr<OVEra>>& eras,
              std::vector<std::unique_ptr<OVMonth>>& months, std::vector<std::unique_ptr<OVWeekday>>& weekdays);

    const std::string& GetName() const { return name; }
    const std::string& GetNotes() const { return notes; }
    OVCalendarType GetCalendarType() const { return calendarType; }
    int64_t GetZeroDateTS() const { return zeroDateTS; }
    int32_t GetWeekdayIndexAtZero() const { return weekdayIndexAtZero; }
    int32_t GetHoursInDay() const { return hoursInDay; }
    OVDateFormat GetDateFormat() const { return dateFormat; }
    OVTimeFormat GetTimeFormat() const { return timeFormat; }
    bool GetDateFormatIncludeDayName() const { return dateFormatIncludeDayName; }
    const std::vector<OVEra*>& GetEras() const { return eras; }
    const std::vector<OVMonth*>& GetMonths() const { return months; }
    const std::vector<OVWeekday*>& GetWeekdays() const { return weekdays; }
    // No range check: callers pass valid positions.
    OVEra* GetEraAt(size_t position) const { return eras[position]; }
    OVMonth* GetMonthAt(size_t position) const { return months[position]; }
    OVWeekday* GetWeekdayAt(size_t position) const { return weekdays[position]; }

    void SetName(const std::string& value);
    void SetNotes(const std::string& value);
    void SetCalendarType(OVCalendarType value);
    void SetZeroDateTS(int64_t value);
    void SetWeekdayIndexAtZero(int32_t value);
    void SetHoursInDay(int32_t value);
    void SetDateFormat(OVDateFormat value);
    void SetTimeFormat(OVTimeFormat value);
    void SetDateFormatIncludeDayName(bool value);

    // Adding and removing both record "Remove ..." actions; undoing a removal appends the part
    // at the end of the list. Removing a part that is not in the list does nothing.
    void AddEra(std::shared_ptr<OVEra> era);
    void RemoveEra(OVEra* era);
    void AddMonth(std::shared_ptr<OVMonth> month);
    void RemoveMonth(OVMonth* month);
    void AddWeekday(std::shared_ptr<OVWeekday> weekday);
    void RemoveWeekday(OVWeekday* weekday);

    // Stores the manager and hands it to every era, month and weekday.
    void SetUndoManager(UndoManager* manager) override;

    bool IsLoaded() const { return loaded; }

protected:
    OVCalendar_Auto();

    std::string name;
    std::string notes;
    OVCalendarType calendarType = OVCalendarTypeAbsolute;
    int64_t zeroDateTS = 0;
    int32_t weekdayIndexAtZero = 0;
    int32_t hoursInDay = 0;
    OVDateFormat dateFormat = OVDateFormatShort;
    OVTimeFormat timeFormat = OVTimeFormat24Hour;
    bool dateFormatIncludeDayName = false;
    std::vector<std::shared_ptr<OVEra>> ownedEras;
    std::vector<OVEra*> eras;
    std::vector<std::shared_ptr<OVMonth>> ownedMonths;
    std::vector<OVMonth*> months;
    std::vector<std::shared_ptr<OVWeekday>> ownedWeekdays;
    std::vector<OVWeekday*> weekdays;
    bool loaded = false;
};
