// Ids shared by every page module.

export const OVEmptyGuidString = "00000000-0000-0000-0000-000000000000";

export enum OVFilterResult {
  NO_MATCH = 0,
  MATCH_CHILDREN = 1,
  MATCH = 2,
}

// Views key their caches by small integers rather than 36-character id texts. One map for the
// whole page, so an id keeps its number for the life of the page.
export class OVUuidIntMap {
  private static numbers = new Map<string, number>();

  static intForUuid(id: string): number {
    let number = OVUuidIntMap.numbers.get(id);
    if (number === undefined) {
      number = OVUuidIntMap.numbers.size + 1;
      OVUuidIntMap.numbers.set(id, number);
    }
    return number;
  }
}
