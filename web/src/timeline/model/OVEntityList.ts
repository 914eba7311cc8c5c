// The list of entities ordered by name; defined beside OVEntity.
export { OVEntityList } from "./OVEntity";
