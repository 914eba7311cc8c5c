// The entry module of the main page.
export {};
