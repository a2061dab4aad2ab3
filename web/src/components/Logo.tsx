import logoUrl from "../assets/orvale-logo-interno.png";

export function Logo({ className }: { className: string }) {
  return <img className={className} src={logoUrl} alt="Orvale" />;
}
