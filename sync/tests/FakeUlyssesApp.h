#pragma once

// A stand-in for the Ulysses application in tests: the x-callback-url transport takes each
// request URL apart, answers it from a scripted library held in memory and changes the library
// as Ulysses would. Answers wait in a queue until the test delivers them (Deliver, DeliverAll);
// in the on-idle mode they come when the GLib main loop runs, and in the at-once mode before the
// request's OpenUrl returns. A test can have the next request of an action refused or answered
// without one of its members.

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "sync/tests/FakeXCallbackUrlManager.h"

class FakeUlyssesApp : public FakeXCallbackUrlManager {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // A URL as the fake reads it: the query cut at "&" and each pair at its first "=", names
    // and values percent-decoded ("+" read as a space), as web forms are read.
    struct ParsedUrl {
        std::string scheme;
        std::string host;
        std::string path;
        Pairs pairs;
    };
    static ParsedUrl ParseUrl(const std::string& url);

    struct Request {
        std::string action;
        Pairs parameters;  // without the reply addresses
        std::string requestId;
        // The first value of the name; "" when absent.
        std::string Get(const std::string& name) const;
        bool Has(const std::string& name) const;
    };

    struct Sheet {
        std::string identifier;
        std::string title;
        std::string titleType;
        std::string changeToken = "1";
        std::vector<std::string> notes;
        std::vector<std::string> keywords;
    };
    struct Group {
        std::string identifier;
        std::string title;
        bool lifetime = true;
        std::vector<Sheet> sheets;
        std::vector<Group> groups;
    };

    enum class Mode { Queued, OnIdle, AtOnce };

    FakeUlyssesApp();
    ~FakeUlyssesApp() override;

    void OpenUrl(const std::string& url) override;

    // Delivers the oldest waiting answer; false when none waits.
    bool Deliver();
    // Delivers answers, those the answers cause included, until none waits; returns how many.
    int DeliverAll();
    size_t CountWaitingAnswers() const { return answers.size(); }

    // The next request of the action is refused with an error answer.
    void FailNext(const std::string& action) { failNext.insert(action); }
    // The next success answer of the action lacks that member.
    void OmitNext(const std::string& action, const std::string& member) { omitNext[action] = member; }

    // The library as the "get-root-items" answer gives it.
    Json::Value RootItemsJson() const;
    // A library in that form, each sheet with its "notes" and "keywords" besides; false (and
    // nothing read) when the file is not such a list.
    static bool ReadLibraryFile(const std::string& path, std::vector<Group>& library);
    Group* FindGroup(const std::string& identifier);
    Sheet* FindSheet(const std::string& identifier, Group** parent = nullptr);
    // The actions of the requests received, in order.
    std::vector<std::string> Actions() const;
    // The requests of one action, in order.
    std::vector<Request> RequestsOf(const std::string& action) const;

    Mode mode = Mode::Queued;
    std::string apiVersion = "2";
    std::string token = "TOKEN-1";
    std::vector<Group> library;
    // Sheets moved to the trash, from where a move brings them back.
    std::vector<Sheet> trash;
    std::vector<Request> requests;

private:
    // The answer's parameters and whether it is a success.
    bool Answer(const Request& request, Pairs& reply);
    void Post(const std::string& replyUrl);
    static int OnIdle(void* data);

    std::deque<std::string> answers;
    std::set<std::string> failNext;
    std::map<std::string, std::string> omitNext;
    std::vector<unsigned> idleSources;
    int createdCount = 0;
};
