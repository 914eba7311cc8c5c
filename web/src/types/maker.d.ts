// The maker's site origin, put in by the page build from foundation/MakerSite.h.
declare const ORVEL_MAKER_ORIGIN: string;
