! The routines of the kelvor_routines module called from Fortran, each on a
! case whose answer is known in closed form, so that an interface that passes
! an argument the wrong way (by value, of another kind, another layout) shows:
! cell searches, three-point derivatives, polynomial interpolation through a
! cubic, bicubic coefficients reproducing a bilinear function, splines through
! their nodes, the two-piece fit function, vector clearing, multilinear table
! interpolation and alpha_s at its own reference scale.
!
! usage: fortran_routines (exit status 1 on a mismatch)
program fortran_routines
  use kelvor_routines
  implicit none
  integer(kind=4), parameter :: m0 = 0
  double precision :: xa(5), ya(5), y, dy, a(4), p(10), b(5), c(5), d(5), b2(5), c2(5), d2(5)
  double precision :: xx(4), qq(4), f(49, 4), cc(31 * 4 * 4 * 16), v, w, grid(1000, 4)
  double precision :: ent(3), table(3), arg(1), alphas, h
  integer(kind=4) :: i, j, k, nent(1), flag

  ! Cell searches, counted from 1.
  xa = [1.0d0, 2.0d0, 3.0d0, 4.0d0, 5.0d0]
  if (locx(xa, 5, 2.5d0) /= 2 .or. locx(xa, 5, 1.0d0) /= 1 .or. locx(xa, 5, 0.5d0) /= 0 .or. &
      locx(xa, 5, 6.0d0) /= 5) call fail('locx')
  if (mstwlocx(xa, 5, 2.5d0) /= 2 .or. mstwlocx(xa, 5, 5.0d0) /= 4) call fail('mstwlocx')
  if (iserch(5, xa, 2.5d0) /= 2 .or. iserch(5, xa, 0.5d0) /= 1) call fail('iserch')
  if (qx_jisearch(5, xa, 3.5d0) /= 3 .or. qx_jisearch(5, xa, 9.0d0) /= 5) call fail('qx_jisearch')

  ! The parabola y = 2x^2 + 3x + 1 through x = 1, 2, 4: slope 4x + 3.
  if (.not. near(polderiv(1d0, 2d0, 4d0, 6d0, 15d0, 45d0), 11d0)) call fail('polderiv')
  if (.not. near(polderiv1(1d0, 2d0, 4d0, 6d0, 15d0, 45d0), 7d0)) call fail('polderiv1')
  if (.not. near(polderiv2(1d0, 2d0, 4d0, 6d0, 15d0, 45d0), 11d0)) call fail('polderiv2')
  if (.not. near(polderiv3(1d0, 2d0, 4d0, 6d0, 15d0, 45d0), 19d0)) call fail('polderiv3')

  ! Through four points of y = x^3 - 2x + 1 every routine gives the cubic.
  xa(1:4) = [0.0d0, 1.0d0, 2.0d0, 3.0d0]
  ya(1:4) = xa(1:4)**3 - 2 * xa(1:4) + 1
  call qx_polint(xa, ya, 4, 1.5d0, y, dy)
  if (.not. near(y, 1.375d0)) call fail('qx_polint')
  y = 0
  call herapolint(xa, ya, 4, 1.5d0, y, dy)
  if (.not. near(y, 1.375d0)) call fail('herapolint')
  call ctqxpolint4(xa, ya, 4, 1.5d0, y, dy)
  if (.not. near(y, 1.375d0)) call fail('ctqxpolint4')
  ! and in two dimensions, of y(x1, x2) = x1 * (x2^3 - 2 x2 + 1): leading dimension 1000
  do j = 1, 4
    do k = 1, 4
      grid(j, k) = xa(j) * ya(k)
    end do
  end do
  call qx_polin2(xa, xa, grid, 4, 4, 2.0d0, 1.5d0, y, dy)
  if (.not. near(y, 2.75d0)) call fail('qx_polin2')

  ! Bicubic coefficients of member 0 of f = 1 + 2x + 3q + x q / 2 on a 4 x 4
  ! lattice (value grid column length 49) reproduce it inside.
  xx = [0.0d0, 1.0d0, 2.0d0, 3.0d0]
  qq = [0.0d0, 0.5d0, 1.5d0, 3.0d0]
  f = 0
  do j = 1, 4
    do i = 1, 4
      f(i, j) = 1 + 2 * xx(i) + 3 * qq(j) + xx(i) * qq(j) / 2
    end do
  end do
  cc = 0
  call bcub1(m0, 4, 4, xx, qq, f, cc)
  call bcub3(m0, 1.5d0, 1.0d0, 4, 4, xx, qq, cc, v)
  call bcub2(m0, 1.5d0, 1.0d0, 4, 4, xx, qq, cc, w)
  if (.not. near(v, 1 + 3 + 3 + 0.75d0) .or. .not. near(w, v)) call fail('bcub1, bcub3, bcub2')

  ! The ABKM09 spline through five nodes meets every next node; A02M's is
  ! the same routine.
  xa = [0.0d0, 0.5d0, 1.5d0, 2.0d0, 3.0d0]
  ya = sin(xa)
  call abkm09spline(5, xa, ya, b, c, d)
  do i = 1, 4
    h = xa(i + 1) - xa(i)
    if (.not. near(ya(i) + h * (b(i) + h * (c(i) + h * d(i))), ya(i + 1))) call fail('abkm09spline')
  end do
  call a02mspline(5, xa, ya, b2, c2, d2)
  if (any(transfer([b2, c2, d2], 0_8, 15) /= transfer([b, c, d], 0_8, 15))) call fail('a02mspline')

  ! The two-piece fit function below xb: p1 + p2 s + p3 s^2 + p4 (x-x0) + p5 (x-x0)^2.
  p = [(0.1d0 * k, k = 1, 10)]
  v = eks_ratio(0.01d0, 0.5d0, 0.001d0, 0.1d0, p, 3)
  w = p(1) + p(2) * 0.5d0 + p(3) * 0.25d0 + p(4) * 0.009d0 + p(5) * 0.009d0**2
  if (.not. near(v, w)) call fail('eks_ratio')

  ! Clearing the first three of four.
  a = [1.0d0, 2.0d0, 3.0d0, 4.0d0]
  call dvzero(a, 3)
  if (any(transfer(a, 0_8, 4) /= transfer([0d0, 0d0, 0d0, 4d0], 0_8, 4))) call fail('dvzero')

  ! A one-dimensional table, linear between its nodes.
  nent = [3]
  ent = [0.0d0, 1.0d0, 2.0d0]
  table = [0.0d0, 10.0d0, 30.0d0]
  arg = [1.5d0]
  if (.not. near(zep_dfint(1, arg, nent, ent, table), 20.0d0)) call fail('zep_dfint')

  ! alpha_s at its reference scale is the reference value.
  alphas = a0toa1(8315.0d0, 8315.0d0, 0.118d0, 2, 5, flag)
  if (flag /= 0 .or. .not. near(alphas, 0.118d0)) call fail('a0toa1')
  call mstwinitalphas(1, 1.0d0, 91.1876d0, 0.118d0, 1.4d0, 4.75d0, 175.0d0)
  if (.not. near(mstwalphas(91.1876d0), 0.118d0)) call fail('mstwinitalphas, mstwalphas')

  write (*, '(a)') 'fortran routines: ok'

contains

  logical function near(got, want)
    double precision, intent(in) :: got, want
    near = abs(got - want) <= 1d-12 * max(1d0, abs(want))
  end function

  subroutine fail(what)
    character(len=*), intent(in) :: what
    write (*, '(2a)') 'mismatch: ', what
    stop 1
  end subroutine

end program fortran_routines
