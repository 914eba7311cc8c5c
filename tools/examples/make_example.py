#!/usr/bin/python3
"""Writes an example's timeline JSON from its content: make_example.py <content.json> <base.json> <out.json>

<base.json> is a new timeline from the content's template (`timeline-tool new`); the content names
entities, events, their dates, notes, participants and dependencies in plain words, and this
script gives each thing a Guid derived from its name, so the same content gives the same timeline
on every run. `timeline-tool convert` then writes the example document from <out.json>.
"""
import datetime
import json
import sys
import uuid

# The namespace of the examples' name-derived ids.
NAMESPACE = uuid.UUID("6b1f0d2e-3c59-4a8e-9d7e-5a0f5e2b7c41")
# The model counts seconds from 1 January of the year 1.
EPOCH = datetime.date(1, 1, 1)


def guid(*parts):
    return str(uuid.uuid5(NAMESPACE, "/".join(parts))).upper()


def seconds(date_text):
    """Seconds from 0001-01-01 to the day, on the proleptic Gregorian calendar."""
    year, month, day = (int(p) for p in date_text.split("-"))
    return (datetime.date(year, month, day) - EPOCH).days * 86400


def by_name(items, name, what):
    for item in items:
        if item["name"] == name:
            return item
    raise SystemExit(f"make_example: no {what} named {name!r}")


def build(content, base):
    timeline = base
    template = timeline["template"]
    date_range = template["rangeProperties"][0]["guid"]
    title = content["title"]
    entities = []
    for order, entity in enumerate(content["entities"]):
        kind = by_name(template["types"], entity["type"], "entity type")
        entities.append({
            "createRangePosition": {"precision": "day", "rangePropertyGuid": date_range,
                                    "timestamp": seconds(entity.get("since", content["since"]))},
            "entityType": kind["guid"],
            "guid": guid(title, "entity", entity["name"]),
            "icon": kind["icon"],
            "name": entity["name"],
            "notes": entity.get("notes", ""),
            "sortOrder": order,
            "swatchColor": entity.get("swatch", "midBlue"),
        })
    entity_by_name = {e["name"]: e for e in entities}
    tags = []
    events = []
    for event in content["events"]:
        color = by_name(template["colors"], event.get("color", content["color"]), "colour")
        values = []
        for name, value in event.get("values", {}).items():
            prop = by_name(template["properties"], name, "property")
            values.append({"property": prop["guid"], "value": value})
        relationships = []
        for entity_name, role_name in event.get("with", []):
            entity = entity_by_name.get(entity_name)
            if entity is None:
                raise SystemExit(f"make_example: no entity named {entity_name!r}")
            kind = next(t for t in template["types"] if t["guid"] == entity["entityType"])
            role = by_name(kind["roles"], role_name, "role")
            relationships.append({"entity": entity["guid"], "percentAllocated": 1.0, "role": role["guid"]})
        span = {"seconds": int(event.get("days", 0)) * 86400} if event.get("days") else {}
        for tag in event.get("tags", []):
            if tag not in tags:
                tags.append(tag)
        events.append({
            "attachments": [],
            "color": color["guid"],
            "displayId": "",
            "guid": guid(title, "event", event["title"]),
            "links": [],
            "locked": False,
            "priority": 500,
            "rangeValues": [{"minimumZoom": -1.0,
                             "position": {"precision": event.get("precision", "day"),
                                          "timestamp": seconds(event["date"])},
                             "rangeProperty": date_range, "span": span}],
            "relationships": relationships,
            "tags": event.get("tags", []),
            "title": event["title"],
            "values": values,
        })
    dependencies = []
    for before, after in content.get("dependencies", []):
        dependencies.append({"addToEnd": True, "offset": {}, "predecessor": guid(title, "event", before),
                             "rangeProperty": date_range, "successor": guid(title, "event", after)})
    timeline["entities"] = entities
    timeline["events"] = events
    timeline["tags"] = tags
    timeline["dependencies"] = dependencies
    if "skin" in content:
        timeline["uiState"]["DisplaySkin"] = content["skin"]
    return timeline


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as text:
        content = json.load(text)
    with open(sys.argv[2], encoding="utf-8") as text:
        base = json.load(text)
    with open(sys.argv[3], "w", encoding="utf-8") as out:
        json.dump(build(content, base), out, ensure_ascii=False, indent=1, sort_keys=True)
        out.write("\n")
